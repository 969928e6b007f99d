#include "WriteParameters.h"

#include "FirmwareVersion.h"
#include "FirmwareVersionQuery.h"
#include "ParameterChecks.h"
#include "ParameterEncoding.h"
#include "UnitIdentifier.h"
#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "link/Commands.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/frmProgressBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <vector>

namespace {

const QString kWriteFailed =
    QStringLiteral("Não foi possível gravar todas as configurações. Tente novamente.");

// One parameter the writes can send: its command, caption, when it goes out,
// how its payload is made, and the progress shown before it is queued.
struct WriteEntry {
    std::uint8_t code;
    const char* caption;
    bool (*applies)(const WriteCapabilities&, const frmTerminal&);
    QByteArray (*payload)(const frmTerminal&);
    int progress = 0; // 0: progress bar and status text stay as they are
    const char* status = nullptr;
};

bool always(const WriteCapabilities&, const frmTerminal&) {
    return true;
}
bool secondSim(const WriteCapabilities& c, const frmTerminal&) {
    return c.secondSim;
}
bool byName(const WriteCapabilities& c, const frmTerminal&) {
    return c.nameAddressing;
}
bool byNumber(const WriteCapabilities& c, const frmTerminal&) {
    return !c.nameAddressing;
}
bool encryption(const WriteCapabilities& c, const frmTerminal&) {
    return c.encryption;
}
bool dutyCycle(const WriteCapabilities& c, const frmTerminal&) {
    return c.dutyCycle;
}
template <QLineEdit* frmTerminal::*Field>
bool filled(const WriteCapabilities&, const frmTerminal& w) {
    return !(w.*Field)->text().isEmpty();
}

template <QLineEdit* frmTerminal::*Field> QByteArray textOf(const frmTerminal& w) {
    return TextBytes((w.*Field)->text());
}
template <QLineEdit* frmTerminal::*Field> QByteArray requiredTextOf(const frmTerminal& w) {
    return RequiredTextBytes((w.*Field)->text());
}
// The second server falls back to the first when its field is empty.
QString secondOr(const QLineEdit* second, const QLineEdit* first) {
    return (second->text().isEmpty() ? first : second)->text();
}

QByteArray newId(const frmTerminal& w) {
    return NewIdentifierBytes(w.txtNewId->text());
}
QByteArray hostName2(const frmTerminal& w) {
    return SecondHostNameBytes(w.txtIP2->text());
}
QByteArray address1(const frmTerminal& w) {
    return AddressBytes(w.txtIP->text());
}
QByteArray address2(const frmTerminal& w) {
    return AddressBytes(secondOr(w.txtIP2, w.txtIP));
}
QByteArray port1(const frmTerminal& w) {
    return PortBytes(w.txtPort->text());
}
QByteArray port2(const frmTerminal& w) {
    return PortBytes(secondOr(w.txtPort2, w.txtPort));
}
QByteArray enableIp(const frmTerminal&) {
    return QByteArray(1, '\1');
}
QByteArray authenticationTime(const frmTerminal& w) {
    return AuthenticationTimeBytes(w.txtTmpAutentica->text());
}
QByteArray phone1(const frmTerminal& w) {
    return PhoneEntryBytes(kPhone1Address, w.txtFone1->text());
}
QByteArray phone2(const frmTerminal& w) {
    return PhoneEntryBytes(kPhone2Address, w.txtFone2->text());
}
QByteArray encryptionFlag(const frmTerminal& w) {
    return QByteArray(1, w.ckCriptografia->isChecked() ? '\1' : '\0');
}
QByteArray serialPort(const frmTerminal& w) {
    return SerialPortBytes(w.cboSpeed->currentIndex(), w.cboParity->currentIndex(),
                           w.ckStopBit->isChecked(), w.txtDelay->text());
}
QByteArray dutyCycleTimes(const frmTerminal& w) {
    return DutyCycleBytes(w.ckEnableDutyCicle->isChecked(), w.txtDutyCicleOn->text(),
                          w.txtDutyCicleTotal->text());
}

// Entry n of the whole write is kEntries[n - 1]; the group writes pick from it.
const std::array<WriteEntry, 21> kEntries = {{
    {58, "Gravando ID...", always, newId},
    {18, "Gravando PIN Number...", always, requiredTextOf<&frmTerminal::txtPIN>, 20,
     "Gravando PIN Number..."},
    {46, "Gravando APN...", always, requiredTextOf<&frmTerminal::txtAPN>, 30, "Gravando APN..."},
    {72, "Gravando APN 2...", secondSim, textOf<&frmTerminal::txtAPN2>},
    {47, "Gravando Username...", always, textOf<&frmTerminal::txtUsername>},
    {73, "Gravando Username do Sim Card 2...", secondSim, textOf<&frmTerminal::txtUsername2>, 45,
     "Gravando Username do Sim Card 2..."},
    {48, "Gravando Password...", always, textOf<&frmTerminal::txtPassword>},
    {80, "Gravando Password do Simcard 2...", secondSim, textOf<&frmTerminal::txtPassword2>},
    {66, "Gravando DNS 1...", byName, requiredTextOf<&frmTerminal::txtIP>, 60, "Gravando DNS 1..."},
    {67, "Gravando DNS 2...", byName, hostName2},
    {49, "Gravando IP 1...", byNumber, address1},
    {61, "Gravando IP 2...", byNumber, address2},
    {50, "Gravando número da Porta 1...", always, port1},
    {62, "Gravando número da Porta 2...", always, port2},
    {51, "Habilitando IP...", always, enableIp},
    {57, "Configurando tempo de autenticação...", always, authenticationTime},
    {Command::kMemoryWrite, "Configurando Lista de Telefones...", filled<&frmTerminal::txtFone1>,
     phone1},
    {Command::kMemoryWrite, "Configurando Lista de Telefones 2...", filled<&frmTerminal::txtFone2>,
     phone2},
    {70, "Gravando Criptografia...", encryption, encryptionFlag},
    {54, "Configurando Porta Serial do Hardware...", always, serialPort},
    {89, "Configurando Duty Cicle...", dutyCycle, dutyCycleTimes, 95, "Gravando Duty Cicle..."},
}};

// One write: its name for reports, its check rules and its entries, in order.
// R6 and R8 are skipped while the unit takes host names.
struct WriteDefinition {
    const char* procedure;
    std::vector<Rule> rules;
    std::vector<int> entries;
};

bool FieldsPass(frmTerminal& w, const std::vector<Rule>& rules, const WriteCapabilities& caps) {
    for (Rule rule : rules) {
        if (caps.nameAddressing && (rule == Rule::R6 || rule == Rule::R8))
            continue;
        if (!CheckFields(w, {rule}))
            return false;
    }
    return true;
}

void EmptyQueues() {
    frmProgressBar& runner = ProgressBar();
    runner.dados_clean();
    runner.resp_clean();
    runner.string_clean();
}

QList<CommandStep> BuildQueue(frmTerminal& w, const std::vector<int>& entries,
                              const WriteCapabilities& caps) {
    const std::int16_t id = SetUnitIdFromField(FormParameters(w));
    ShowProgress(w, 10, QStringLiteral("Conectando..."));
    EmptyQueues();
    QList<CommandStep> steps;
    for (int number : entries) {
        const WriteEntry& entry = kEntries.at(static_cast<std::size_t>(number - 1));
        if (!entry.applies(caps, w))
            continue;
        if (entry.progress != 0)
            ShowProgress(w, entry.progress, QString::fromUtf8(entry.status));
        steps << AcknowledgedStep(id, entry.code, entry.payload(w),
                                  QString::fromUtf8(entry.caption));
    }
    return steps;
}

void RunWrite(frmTerminal& w, const WriteDefinition& write) {
    const CommandConnection connection;
    const QString procedure = QString::fromUtf8(write.procedure);
    TerminalView view(w);
    const QByteArray reply = GetFirmwareVersion(FormParameters(w), view);
    QList<CommandStep> steps;
    try {
        const auto caps = WriteCapabilities::FromReply(reply, !CompareRepliesSetting());
        if (!FieldsPass(w, write.rules, caps))
            return;
        steps = BuildQueue(w, write.entries, caps);
    } catch (const Failure& f) {
        // Nothing of the queue may go out once a value cannot be converted.
        ReportFailure(procedure, ReportVariant::BoxErro, f);
        ShowProgress(w, 0, QString());
        return;
    }
    bool ok = false;
    if (!Attempt(procedure, ReportVariant::LogAndBox,
                 [&] { ok = RunCommandJob(steps, CompareRepliesSetting()); }))
        EmptyQueues();
    if (!ok)
        Prompts::MsgBox(kWriteFailed);
    EndCommand(w);
}

using R = Rule;

const WriteDefinition kWriteAll{
    "mnuGravar_Click",
    {R::R1, R::R2, R::R3, R::R4, R::R5, R::R6, R::R7, R::R8, R::R9, R::R10, R::R11, R::R12},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}};

// Host names go out name, port, name, port; numeric addresses likewise.
const std::array<WriteDefinition, 5> kGroupWrites = {{
    {"Command1_Click",
     {R::R1, R::R3, R::R6, R::R7, R::R8, R::R9, R::R12},
     {9, 11, 13, 10, 12, 14, 15, 16}},
    {"Command2_Click", {R::R1, R::R2, R::R3}, {1, 2}},
    {"Command3_Click", {R::R1, R::R3, R::R5}, {3, 5, 7}},
    {"Command4_Click", {R::R1, R::R3}, {4, 6, 8}},
    {"Command5_Click", {R::R1, R::R3, R::R10, R::R11, R::R13}, {20}},
}};

struct GroupButton {
    QPushButton* frmTerminal::*button;
    void (*write)(frmTerminal&);
};

constexpr GroupButton kGroupButtons[] = {
    {&frmTerminal::Command1, Command1_Click}, {&frmTerminal::Command2, Command2_Click},
    {&frmTerminal::Command3, Command3_Click}, {&frmTerminal::Command4, Command4_Click},
    {&frmTerminal::Command5, Command5_Click},
};

} // namespace

WriteCapabilities WriteCapabilities::FromReply(const QByteArray& reply, bool answersIgnored) {
    if (answersIgnored)
        return {};
    const FirmwareVersion version = FirmwareVersion::FromReply(reply);
    const int v = version.number();
    return {VersionBand::NameAddressingWrite(v), VersionBand::SecondSim(v),
            VersionBand::EncryptionWrite(v, version.V3), VersionBand::DutyCycleWrite(v)};
}

void mnuGravar_Click(frmTerminal& w) {
    RunWrite(w, kWriteAll);
}

void Command1_Click(frmTerminal& w) {
    RunWrite(w, kGroupWrites[0]);
}
void Command2_Click(frmTerminal& w) {
    RunWrite(w, kGroupWrites[1]);
}
void Command3_Click(frmTerminal& w) {
    RunWrite(w, kGroupWrites[2]);
}
void Command4_Click(frmTerminal& w) {
    RunWrite(w, kGroupWrites[3]);
}
void Command5_Click(frmTerminal& w) {
    RunWrite(w, kGroupWrites[4]);
}

void ConnectGroupWrites(frmTerminal& w) {
    for (const GroupButton& row : kGroupButtons) {
        auto write = row.write;
        QObject::connect(w.*row.button, &QPushButton::clicked, &w, [&w, write] { write(w); });
    }
}
