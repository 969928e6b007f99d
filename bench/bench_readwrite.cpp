// "&Ler" (read all parameters) and "&Gravar" (write all parameters) against
// the unit simulator for firmware 2.3.1.0 (one request per parameter) and
// 2.2.7.4 (parameter memory read in parts), over loopback TCP and a pty,
// event-paced and tick-paced, beside the time their bytes take on a 115200
// bit/s line.  Each figure includes the firmware version query.
//
// Options: --no-ticks (leave the tick-paced column out).
#include "app/ReadCommand.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "app/WriteCommands.h"
#include "connection/ConnectionSettings.h"
#include "platform/Prompts.h"
#include "sim/UnitState.h"
#include "support/BenchSupport.h"
#include "support/UnitOnLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// A complete parameter set with numeric server addresses, as a technician enters it.
void fillParameterSet(frmTerminal& w) {
    const QList<std::pair<QLineEdit * frmTerminal::*, const char*>> fields{
        {&frmTerminal::txtNewId, "1"},          {&frmTerminal::txtPIN, "1234"},
        {&frmTerminal::txtAPN, "gprs.net"},     {&frmTerminal::txtUsername, "user"},
        {&frmTerminal::txtPassword, "segredo"}, {&frmTerminal::txtAPN2, "apn2.net"},
        {&frmTerminal::txtUsername2, "user2"},  {&frmTerminal::txtPassword2, "pw2"},
        {&frmTerminal::txtIP, "10.0.0.1"},      {&frmTerminal::txtPort, "8080"},
        {&frmTerminal::txtIP2, "10.0.0.2"},     {&frmTerminal::txtPort2, "8081"},
        {&frmTerminal::txtTmpAutentica, "15"},  {&frmTerminal::txtFone1, "9912345"},
        {&frmTerminal::txtFone2, "+5511"},      {&frmTerminal::txtDelay, "5"},
        {&frmTerminal::txtDutyCicleOn, "10"},   {&frmTerminal::txtDutyCicleTotal, "60"}};
    for (const auto& [field, text] : fields)
        (w.*field)->setText(QString::fromLatin1(text));
    w.cboSpeed->setCurrentIndex(4);  // 9600
    w.cboParity->setCurrentIndex(2); // Odd
    w.ckCriptografia->setChecked(true);
    w.ckEnableDutyCicle->setChecked(true);
}

struct Command {
    const char* name;
    void (*click)(frmTerminal&);
};

const Command kCommands[] = {{"read-all", mnuLer_Click}, {"write-all", mnuGravar_Click}};

struct Run {
    double seconds = -1;
    double wireSeconds = -1;
    QString result = QStringLiteral("FAILED");
};

Run runCommand(const Command& command, const QString& firmware, const QString& line,
               Pacing pacing) {
    UnitOnLine unit;
    if (!unit.start(line) || !sim::setFirmwareFromText(unit.fixture().unit(), firmware)) {
        Say("cannot start the line: " + unit.errorString());
        return {};
    }
    ForcePacing(pacing);
    frmTerminal w;
    w.txtId->setText("1");
    w.txtHwPassword->setText("8073");
    fillParameterSet(w);
    ApplyLoggedInState(w);
    Prompts::Script prompts;
    Run run;
    run.seconds = WallSeconds([&] { command.click(w); });
    run.wireSeconds = unit.wireSeconds();
    // Both commands end without a message when everything went through.
    const QStringList messages = prompts.messages();
    run.result = messages.isEmpty() ? QStringLiteral("ok") : "FAILED: " + messages.first();
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    UsePrivateEnvironment();
    QApplication app(argc, argv);
    const bool ticks = !HasOption(app.arguments(), "--no-ticks");
    Say(QStringLiteral("read-all and write-all: reply wait 0.1, retries 2; wire time at 115200 "
                       "bit/s nominal%1")
            .arg(ticks ? QString() : QStringLiteral("; tick-paced column not run")));
    runCommand(kCommands[0], "2.3.1.0", "tcp", Pacing::Events); // untimed: loads the windows
    Table table({"command", "firmware", "line", "events s", "ticks s", "wire s", "events/wire",
                 "ticks/wire", "result"});
    for (const Command& command : kCommands) {
        for (const QString firmware : {"2.3.1.0", "2.2.7.4"}) {
            for (const QString line : {"tcp", "pty"}) {
                const Run events = runCommand(command, firmware, line, Pacing::Events);
                const Run tick = ticks ? runCommand(command, firmware, line, Pacing::Ticks) : Run{};
                const QString result = events.result != "ok" ? events.result
                                       : ticks               ? tick.result
                                                             : events.result;
                table.add({command.name, firmware, line, Seconds(events.seconds),
                           Seconds(tick.seconds), Seconds(events.wireSeconds),
                           Ratio(events.seconds / events.wireSeconds),
                           Ratio(ticks ? tick.seconds / tick.wireSeconds : -1), result});
            }
        }
    }
    table.print();
    Say(QStringLiteral("goal, event-paced: read-all at 2.3.1.0 under 0.5 s"));
    return 0;
}
