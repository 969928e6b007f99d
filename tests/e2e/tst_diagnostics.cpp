// The diagnostics commands of the main window against the unit simulator over
// a pty and TCP: the frames the unit received and what the operator saw.
#include "app/DiagnosticsMenu.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "operations/Diagnostics.h"
#include "operations/frmDebug.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "runner/frmCommunication.h"
#include "sim/PtyPair.h"
#include "sim/SimFrame.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"
#include "support/WhenShown.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace {

using Answer = Prompts::Answer;

// Message the tests expect when an answer is too short for what the command reads, and also when a
// monitor cycle runs out its time-out.
const QString kShortReply = QStringLiteral("Erro de comunicação, por favor repita a operação.");
// Confirmation asked before either reset command; resetDeclinedSendsNothing checks that it is a
// Yes/No warning titled "Atenção" with "Não" as the default button.
const QString kResetQuestion =
    QStringLiteral("Tem certeza que deseja colocar o módulo em programação? Esta alteração pode "
                   "bloquear o hardware!");

// Scans every frame the simulator received and keeps the payload of the last one with this code.
// It returns an empty array when no such frame exists, the same as for a frame with no payload, so
// callers also check ReceivedCodes or receivedCount.
QByteArray lastPayload(sim::Simulator& unit, int code) {
    QByteArray payload;
    for (const sim::Frame& f : unit.receivedFrames())
        if (f.code() == code)
            payload = f.payload();
    return payload;
}

// True only when the communication monitor is loaded and visible; the loaded check comes first, so
// visibility is asked only of a loaded window.
bool MonitorShown() {
    return CommunicationWindowLoaded() && CommunicationWindow().isVisible();
}

} // namespace

// Each test drives a diagnostics command on the main window w, then checks what the simulated unit
// received, what prompts recorded and the window's end state; init and cleanup give every data row
// a fresh session.
class tst_Diagnostics : public QObject, private TerminalSession {
    Q_OBJECT

    void startOn(const QString& transport) {
        // Starts the simulator on "pty" or "tcp" and fails the test with the simulator's own error
        // text if it cannot.
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        w->txtId->setText("1");
        // The SIM card messages quote these two APNs, e.g. "SIMCARD 1 ativo. (apn.one)".
        w->txtAPN->setText("apn.one");
        w->txtAPN2->setText("apn.two");
    }
    sim::Simulator& simulator() { return unit->simulator(); }

    // The state a command must leave behind whether it succeeded or failed: progress bar back to
    // 0, no status-bar message, Cancel disabled.
    void verifyEnded() {
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
    }

    // Runs the signal command and presses "Ok" once the label passes ready();
    // returns the label as it stood then.
    QString runSignal(const std::function<bool(frmCommunication&)>& ready) {
        // The label is read inside the action, just before "Ok" is pressed; once the command
        // returns the monitor is unloaded (signalLevel checks it), so it cannot be read
        // afterwards.
        QString label;
        WhenShown press([&] { return MonitorShown() && ready(CommunicationWindow()); },
                        [&] {
                            if (MonitorShown()) {
                                label = CommunicationWindow().lblStatus->text();
                                CommunicationWindow().Command1_Click();
                            }
                        });
        mnuSinal_Click(*w);
        // If the condition never held, the sentinel text makes the failing comparison say why.
        if (!press.acted())
            return QStringLiteral("(monitor never ready)");
        return label;
    }

    // Runs module information, presses "OK" on the viewer; returns its text.
    QString runModuleInfo() {
        // The sentinel survives only if the viewer never appeared; a viewer shown with empty text
        // returns an empty string, which moduleInformationTooShort relies on.
        QString text = QStringLiteral("(viewer not shown)");
        WhenShown press(ViewerShown, [&] {
            if (DebugWindowLoaded()) {
                text = DebugWindow().txtRecv1->toPlainText();
                DebugWindow().Command1_Click();
            }
        });
        // The text is returned only after the command has returned, so the action has already read
        // and closed the viewer.
        mnuVersionGSM_Click(*w);
        return text;
    }

private slots:
    // Every test starts logged out; menuItemsRunTheirCommands logs in by itself, since it checks
    // that the menu actions are enabled.
    void init() { open(ApplyLoggedOutState); }
    void cleanup() { QVERIFY(close()); }

    // One row per entry of the commands array below, indices 0 to 6; the row count must follow
    // that array's size.
    void emptyIdentifierSendsNothing_data() {
        QTest::addColumn<int>("command");
        for (int i = 0; i < 7; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void emptyIdentifierSendsNothing() {
        QFETCH(int, command);
        // Plain function pointers, so each command is called directly rather than through a menu
        // action, still logged out as init left it.
        static void (*const commands[])(frmTerminal&) = {
            mnuStatus_Click,    mnuVersionGSM_Click, mnuSMS_Click,  mnuTrocaSimCard_Click,
            mnuLeSimCard_Click, mnuResetCPU_Click,   mnuReset_Click};
        startOn("pty");
        w->txtId->clear();
        prompts->answer(Answer::Yes); // the reset confirmation, when asked
        commands[command](*w);
        QVERIFY(prompts->messages().contains("Preencha campo ID NORVA!"));
        // Not a single frame reached the unit.
        QVERIFY(ReceivedCodes(simulator()).isEmpty());
    }

    // The menu items reach their commands once logged in.
    void menuItemsRunTheirCommands_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("code");
        QTest::newRow("mnuLeSimCard") << "mnuLeSimCard" << 82;
        QTest::newRow("mnuTrocaSimCard") << "mnuTrocaSimCard" << 81;
        QTest::newRow("mnuStatus") << "mnuStatus" << 65;
        QTest::newRow("mnuReset") << "mnuReset" << 64;
        QTest::newRow("mnuResetCPU") << "mnuResetCPU" << 11;
    }
    void menuItemsRunTheirCommands() {
        QFETCH(QString, item);
        QFETCH(int, code);
        // With an empty temporary folder as the current directory, the reset items find no
        // programmer there; the previous directory is restored right after the trigger, before the
        // checks.
        QTemporaryDir dir; // no programmer tool here
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        startOn("pty");
        ApplyLoggedInState(*w);
        prompts->answer(Answer::Yes); // the reset confirmation, when asked
        // Row names map to actions, so a misspelt row makes at() throw instead of picking a wrong
        // item.
        const std::map<QString, QAction*> items{{"mnuLeSimCard", w->mnuLeSimCard},
                                                {"mnuTrocaSimCard", w->mnuTrocaSimCard},
                                                {"mnuStatus", w->mnuStatus},
                                                {"mnuReset", w->mnuReset},
                                                {"mnuResetCPU", w->mnuResetCPU}};
        QAction* action = items.at(item);
        QVERIFY(action->isEnabled());
        action->trigger();
        QDir::setCurrent(previous);
        // Only the first received code is checked: the command's own frame is the first thing the
        // unit sees, whatever follows.
        QCOMPARE(ReceivedCodes(simulator()).value(0), code);
    }

    void statusReportWithoutReset_data() { AddTransportRows(); }
    void statusReportWithoutReset() {
        QFETCH(QString, transport);
        startOn(transport);
        // status holds the payload from offset 2 on, hence the "- 2". Payload bytes 16 and 17 are
        // 0x2C and 0x01, shown as "Counter TX RS232: 300" (0x01 * 256 + 0x2C = 300); byte 38
        // becomes "Restarts por falta de comunicação: 7".
        unit->unit().status[16 - 2] = char(0x2C);
        unit->unit().status[17 - 2] = char(0x01);
        unit->unit().status[38 - 2] = char(7);
        // Answers are taken in order: Ok closes the report box, No declines the counter reset.
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::No);
        mnuStatus_Click(*w);
        QCOMPARE(ReceivedCodes(simulator()), QList<int>{65});
        // The report alone: a single frame with code 65 and the single byte 63 as its payload, no
        // reset frame.
        QCOMPARE(lastPayload(simulator(), 65), QByteArray(1, char(63)));
        const QStringList messages = prompts->messages();
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].startsWith("Status do equipamento: \r\nCausa do Restart: 0\r\n"));
        QVERIFY(messages[0].contains("\r\nCounter TX RS232: 300\r\n"));
        QVERIFY(messages[0].endsWith("\r\nRestarts por falta de comunicação: 7\r\n"));
        QCOMPARE(messages[1], QStringLiteral("Deseja resetar contadores?"));
        QCOMPARE(prompts->shown()[1].buttons, Prompts::Buttons::YesNo);
        QCOMPARE(prompts->shown()[1].title, QStringLiteral("Quellmar"));
        // Enter never wipes the counters.
        QCOMPARE(prompts->shown()[1].defaultButton, std::optional<Answer>(Answer::No));
        verifyEnded();
    }

    void counterResetOnYes_data() { AddTransportRows(); }
    void counterResetOnYes() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->unit().status[16 - 2] = char(0x2C);
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::Yes);
        mnuStatus_Click(*w);
        QCOMPARE(ReceivedCodes(simulator()), (QList<int>{65, 65}));
        // The reset frame differs from the report request: byte 33 followed by 44 zero bytes.
        QCOMPARE(lastPayload(simulator(), 65), char(33) + QByteArray(44, '\0'));
        QCOMPARE(prompts->messages().size(), 2);
        // The simulator cleared the counter byte set above, so the reset reached the unit's state
        // and not only the wire.
        QCOMPARE(unit->unit().status.at(16 - 2), char(0));
        verifyEnded();
    }

    void statusFailures_data() {
        QTest::addColumn<bool>("resetFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("report") << false
                                << "Não foi possível buscar informação de status do equipamento!";
        QTest::newRow("reset") << true
                               << "Não foi possível resetar informação de status do equipamento!";
    }
    void statusFailures() {
        QFETCH(bool, resetFails);
        QFETCH(QString, message);
        startOn("pty");
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::Yes);
        // The report is answered; the unit falls silent before the reset frame
        // (the moment the report's reply has left: the reset follows at once).
        unit->faults().dropReplies = resetFails ? 0 : 3;
        QObject silence;
        // Runs on each frame the simulator sends; once a 65 request has been received, the reply
        // leaving is the report's, so silence begins just before the reset frame. In the report
        // row it only keeps the unit talking. The local silence object ends the connection with
        // the test.
        QObject::connect(&simulator(), &sim::Simulator::frameSent, &silence, [this, resetFails] {
            if (simulator().receivedCount(65) >= 1)
                unit->faults().silent = resetFails;
        });
        mnuStatus_Click(*w);
        QCOMPARE(prompts->messages().last(), message);
        // The report is asked three times; the counter reset goes out once.
        QCOMPARE(simulator().receivedCount(65), resetFails ? 2 : 3);
        verifyEnded();
    }

    void shortStatusReplyIsReported() {
        startOn("tcp");
        // Ten bytes, all of value 1, far fewer than the report reads.
        unit->unit().status = QByteArray(10, char(1)); // payload offsets 2 to 11
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::No);
        mnuStatus_Click(*w);
        const QStringList messages = prompts->messages();
        QCOMPARE(messages.size(), 3);
        // The out-of-range read is reported first with the command's name as title, and the report
        // is still shown after it.
        QCOMPARE(messages[0], QStringLiteral("mnuStatus_Click: 9 Subscript out of range"));
        QCOMPARE(prompts->shown()[0].title, QStringLiteral("mnuStatus_Click"));
        QVERIFY(messages[1].endsWith("GeneralFlags: 1\r\n"));
        QCOMPARE(messages[2], QStringLiteral("Deseja resetar contadores?"));
    }

    void moduleInformationInTheViewer_data() { AddTransportRows(); }
    void moduleInformationInTheViewer() {
        QFETCH(QString, transport);
        startOn(transport);
        // The viewer must show this text unchanged.
        unit->unit().moduleInfo = QStringLiteral("Revision: M10 R01");
        QCOMPARE(runModuleInfo(), QStringLiteral("Revision: M10 R01"));
        QCOMPARE(ReceivedCodes(simulator()), QList<int>{15});
        // Module information goes out as code 15 carrying the AT text "ATI8\r\n".
        QCOMPARE(lastPayload(simulator(), 15), QByteArrayLiteral("ATI8\r\n"));
        QCOMPARE(prompts->messages(), QStringList());
        // The viewer is unloaded once "OK" is pressed.
        QVERIFY(!DebugWindowLoaded());
        verifyEnded();
    }

    void moduleInformationTooShort() {
        startOn("pty");
        // An answer of only "OK\r" is too short: the viewer still opens, empty, and the
        // short-reply message is shown.
        unit->unit().moduleInfo = QStringLiteral("OK\r");
        QCOMPARE(runModuleInfo(), QString());
        QCOMPARE(prompts->messages(), QStringList{kShortReply});
        verifyEnded();
    }

    void moduleInformationFailsSilently() {
        startOn("pty");
        unit->faults().silent = true;
        // Silent unit: three attempts with code 15, no viewer and no message.
        QCOMPARE(runModuleInfo(), QStringLiteral("(viewer not shown)"));
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(simulator().receivedCount(15), 3);
        verifyEnded();
    }

    void simCards_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("switches");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("activeAfter");
        // Four rows per transport: a read or a switch, starting from SIM 1 or SIM 2.
        for (const char* transport : {"pty", "tcp"}) {
            QTest::addRow("%s read 1", transport)
                << transport << false << 1 << "SIMCARD 1 ativo. (apn.one)" << 1;
            QTest::addRow("%s read 2", transport)
                << transport << false << 2 << "SIMCARD 2 ativo. (apn.two)" << 2;
            QTest::addRow("%s switch from 1", transport)
                << transport << true << 1
                << "Solicitação de troca de SIMCARD enviada. SIMCARD 1 ativo. (apn.one) proximo "
                   "SIMCARD será o 2 (apn.two)"
                << 2;
            QTest::addRow("%s switch from 2", transport)
                << transport << true << 2
                << "Solicitação de troca de SIMCARD enviada. SIMCARD 2 ativo. (apn.two) proximo "
                   "SIMCARD será o 1 (apn.one)"
                << 1;
        }
        // An active value of 255 reads as SIMCARD 2 and is left as it was.
        QTest::newRow("pty read 255")
            << "pty" << false << 255 << "SIMCARD 2 ativo. (apn.two)" << 255;
    }
    void simCards() {
        QFETCH(QString, transport);
        QFETCH(bool, switches);
        QFETCH(int, active);
        QFETCH(QString, message);
        QFETCH(int, activeAfter);
        startOn(transport);
        unit->unit().activeSim = quint8(active);
        (switches ? mnuTrocaSimCard_Click : mnuLeSimCard_Click)(*w);
        const int code = switches ? 81 : 82;
        QCOMPARE(ReceivedCodes(simulator()), QList<int>{code});
        QCOMPARE(lastPayload(simulator(), code), QByteArray(1, '\0'));
        QCOMPARE(prompts->messages(), QStringList{message});
        // After a switch the simulator holds the other SIM; a read leaves it alone.
        QCOMPARE(int(unit->unit().activeSim), activeAfter);
        verifyEnded();
    }

    void simReplyTooShort() {
        startOn("pty");
        // Every reply is replaced by an acknowledgement frame whose payload is the single byte 82,
        // shorter than the SIM read needs.
        unit->faults().replaceReplies = sim::encodeFrame(1, sim::kAckCode, QByteArray(1, 82)).wire;
        mnuLeSimCard_Click(*w);
        QCOMPARE(prompts->messages(), QStringList{kShortReply});
        verifyEnded();
    }

    void simFailureIsSilent() {
        startOn("tcp");
        unit->faults().silent = true;
        mnuTrocaSimCard_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(simulator().receivedCount(81), 1); // a switch is never sent again by itself
        verifyEnded();
    }

    void smsPayload_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("payload");
        // The number goes out as typed plus one terminating zero byte: 14 characters and the zero
        // make 15 bytes.
        QTest::newRow("pty") << "pty"
                             << "+5511987654321" << QByteArray("+5511987654321\0", 15);
        QTest::newRow("tcp") << "tcp"
                             << "+5511987654321" << QByteArray("+5511987654321\0", 15);
        // Digits are not checked: "12 ab" goes out as 6 bytes.
        QTest::newRow("not only digits") << "pty"
                                         << "12 ab" << QByteArray("12 ab\0", 6);
    }
    void smsPayload() {
        QFETCH(QString, transport);
        QFETCH(QString, number);
        QFETCH(QByteArray, payload);
        startOn(transport);
        // Queues the text the input box will return.
        prompts->text(number);
        mnuSMS_Click(*w);
        // The input box is the first prompt, and on success no message follows it.
        QCOMPARE(prompts->shown().first().kind, Prompts::Kind::Input);
        QCOMPARE(prompts->shown().first().text,
                 QStringLiteral("Digite o numero do telefone que receberá a SMS:"));
        QCOMPARE(ReceivedCodes(simulator()), QList<int>{20});
        QCOMPARE(lastPayload(simulator(), 20), payload);
        QCOMPARE(prompts->messages(), QStringList());
        verifyEnded();
    }

    void smsWithoutNumberSendsNothing() {
        startOn("pty");
        mnuSMS_Click(*w); // the input box cancelled
        QCOMPARE(prompts->messages(),
                 QStringList{"Voce deve digitar um numero de telefone valido."});
        QVERIFY(ReceivedCodes(simulator()).isEmpty());
    }

    void smsFailure() {
        startOn("pty");
        unit->faults().silent = true;
        prompts->text("123");
        mnuSMS_Click(*w);
        // A single SMS frame and a failure message; the frame is not sent again.
        QCOMPARE(prompts->messages(), QStringList{"Falha na operação, favor repetir."});
        QCOMPARE(simulator().receivedCount(20), 1); // nor an SMS
        verifyEnded();
    }

    void resetDeclinedSendsNothing() {
        startOn("pty");
        mnuResetCPU_Click(*w); // no answer queued: the default button, "Não"
        // The question is the only prompt, and nothing is sent after "Não".
        const Prompts::Record& box = prompts->shown().first();
        QCOMPARE(box.text, kResetQuestion);
        QCOMPARE(box.title, QStringLiteral("Atenção"));
        QCOMPARE(box.icon, Prompts::Icon::Warning);
        QCOMPARE(box.buttons, Prompts::Buttons::YesNo);
        QCOMPARE(box.defaultButton, std::optional<Answer>(Answer::No));
        QCOMPARE(prompts->shown().size(), 1);
        QVERIFY(ReceivedCodes(simulator()).isEmpty());
    }

    void resetsStartTheProgrammer_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("watchdog");
        QTest::addColumn<bool>("silent");
        QTest::newRow("cpu pty") << "pty" << false << false;
        QTest::newRow("watchdog tcp") << "tcp" << true << false;
        QTest::newRow("silent unit") << "pty" << true << true;
    }
    void resetsStartTheProgrammer() {
        QFETCH(QString, transport);
        QFETCH(bool, watchdog);
        QFETCH(bool, silent);
        // The tool named in the settings starts in its own folder, whatever the current one.
        QTemporaryDir dir;
        QFile tool(dir.filePath("programmer"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The script writes its argument count ($#) to "started" in its working folder, so the
        // file appears in the temporary folder only if the tool runs there.
        tool.write("#!/bin/sh\necho \"$#\" > started\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Stores the programmer path in the settings section and key the reset commands look up.
        SettingsStore::SaveSetting(Prompts::kAppTitle, kProgrammerSection, kProgrammerKey,
                                   tool.fileName());
        startOn(transport);
        // In the silent row the reset gets no answer, yet the programmer must still start.
        unit->faults().silent = silent;
        prompts->answer(Answer::Yes);
        (watchdog ? mnuReset_Click : mnuResetCPU_Click)(*w);
        const int code = watchdog ? 64 : 11;
        QCOMPARE(simulator().receivedCount(code), 1); // a reset goes out once, answered or not
        QCOMPARE(lastPayload(simulator(), code), QByteArray(1, '\0'));
        QCOMPARE(prompts->messages(), QStringList{kResetQuestion});
        QFile started(dir.filePath("started"));
        // The tool runs as a separate process, so the test waits for the file to be written
        // instead of checking at once.
        QVERIFY(WaitUntil([&] { return started.exists() && started.size() > 0; }));
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("0\n")); // started without arguments
        verifyEnded();
    }

    void resetWithoutProgrammerSaysSo_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("message");
        // An empty setting asks the operator to name the program; a path that does not exist is
        // quoted back.
        QTest::newRow("none named") << QString()
                                    << "Programador não encontrado: indique o programa na chave "
                                       "\"Programmer\" da seção \"Tools\" das configurações.";
        QTest::newRow("named, missing") << "/nonexistent/programmer"
                                        << "Programador não encontrado: /nonexistent/programmer";
    }
    void resetWithoutProgrammerSaysSo() {
        QFETCH(QString, configured);
        QFETCH(QString, message);
        SettingsStore::SaveSetting(Prompts::kAppTitle, kProgrammerSection, kProgrammerKey,
                                   configured);
        startOn("pty");
        prompts->answer(Answer::Yes);
        mnuReset_Click(*w);
        // The reset frame still goes out once; only starting the tool fails.
        QCOMPARE(simulator().receivedCount(64), 1);
        QCOMPARE(prompts->messages(), (QStringList{kResetQuestion, message}));
        verifyEnded();
    }

    void signalLevel_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("ignoreAnswer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        // Expected label on the AT path: the raw level and the exact percentage 1700 / 31, about
        // 54.84, in the current locale's form with up to 15 significant digits.
        const QString text = "Sinal: 17 - " + QLocale().toString(1700.0 / 31, 'g', 15) + " %";
        // The code 83 path shows "17dB" and the whole part of the percentage: 17 * 100 / 31 is
        // about 54.8, shown as 54.
        QTest::newRow("pty 83") << "pty"
                                << "2.3.1.0" << false << 83 << "Sinal: 17dB - 54 %";
        QTest::newRow("tcp 83") << "tcp"
                                << "2.3.1.0" << false << 83 << "Sinal: 17dB - 54 %";
        QTest::newRow("22919 83") << "pty"
                                  << "2.2.9.19" << false << 83 << "Sinal: 17dB - 54 %";
        QTest::newRow("22918 AT") << "pty"
                                  << "2.2.9.18" << false << 15 << text;
        QTest::newRow("23000 AT") << "tcp"
                                  << "2.3.0.0" << false << 15 << text;
        QTest::newRow("23002 AT") << "pty"
                                  << "2.3.0.2" << false << 15 << text;
        QTest::newRow("23003 83") << "pty"
                                  << "2.3.0.3" << false << 83 << "Sinal: 17dB - 54 %";
        QTest::newRow("ignore answer AT") << "pty"
                                          << "2.3.1.0" << true << 15 << text;
    }
    void signalLevel() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(bool, ignoreAnswer);
        QFETCH(int, code);
        QFETCH(QString, label);
        startOn(transport);
        // Fails the test if the firmware text does not parse.
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        Properties().ckIgnoreAnswer->setChecked(ignoreAnswer);
        // Enabled by hand so that the final check proves the command itself disables it.
        w->tbButton(frmTerminal::kCancelButton)->setEnabled(true);
        QCOMPARE(
            runSignal([](frmCommunication& m) { return m.lblStatus->text().startsWith("Sinal:"); }),
            label);
        // The version query (code 9) comes first; the chosen code may follow more than once, hence
        // >= 1.
        QCOMPARE(ReceivedCodes(simulator()).first(), 9);
        QVERIFY(simulator().receivedCount(code) >= 1);
        // Code 83 carries no payload; code 15 carries "AT+CSQ\r\n".
        QCOMPARE(lastPayload(simulator(), code),
                 code == 83 ? QByteArray() : QByteArrayLiteral("AT+CSQ\r\n"));
        QCOMPARE(prompts->messages(), QStringList());
        QVERIFY(!CommunicationWindowLoaded());
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
    }

    void signalOutOfScaleLeavesTheDisplay() {
        startOn("pty");
        // With the simulator's firmware as started, a level of 99 is out of scale, so the label
        // never moves on from "Abrindo serial..."; the condition therefore waits for three 83
        // frames instead of a label.
        unit->unit().signal = 99;
        QCOMPARE(runSignal([this](frmCommunication&) {
                     return simulator().receivedCount(83) >= 3; // two answers handled
                 }),
                 QStringLiteral("Abrindo serial..."));
        QCOMPARE(prompts->messages(), QStringList());
    }

    void signalTextBeyondTheBarIsReported() {
        startOn("tcp");
        QVERIFY(sim::setFirmwareFromText(unit->unit(), "2.3.0.0"));
        unit->unit().signal = 99;
        // On the AT path 99 gives 9900 / 31, about 319 percent, beyond the bar: the label still
        // shows the text, and the bar's refusal comes out as a critical box titled "Erro".
        const QString label =
            runSignal([](frmCommunication& m) { return m.lblStatus->text().startsWith("Sinal:"); });
        QCOMPARE(label, "Sinal: 99 - " + QLocale().toString(9900.0 / 31, 'g', 15) + " %");
        QVERIFY(!prompts->messages().isEmpty());
        QCOMPARE(prompts->messages().first(), QStringLiteral("Erro 380, Invalid property value"));
        QCOMPARE(prompts->shown().first().title, QStringLiteral("Erro"));
        QCOMPARE(prompts->shown().first().icon, Prompts::Icon::Critical);
    }

    void signalEmptyIdentifierAfterTheVersion() {
        startOn("pty");
        w->txtId->clear();
        // Unlike the other commands, the empty identifier is only caught after the version query.
        mnuSinal_Click(*w);
        // The version query goes to identifier 0, which the unit does not answer.
        QCOMPARE(ReceivedCodes(simulator()), (QList<int>{9, 9, 9}));
        QCOMPARE(prompts->messages(), QStringList{"Preencha campo ID NORVA!"});
        QVERIFY(!CommunicationWindowLoaded());
    }

    // A silent unit: no version, no monitor; the command says why it ended.
    void signalSilentUnitEndsAtTheVersion_data() { AddTransportRows(); }
    void signalSilentUnitEndsAtTheVersion() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->faults().silent = true;
        mnuSinal_Click(*w);
        QVERIFY(!CommunicationWindowLoaded());
        // No AT query goes out once the version query has failed.
        QCOMPARE(simulator().receivedCount(15), 0);
        QCOMPARE(prompts->messages(),
                 QStringList{"A unidade não respondeu à consulta da versão do firmware."});
        verifyEnded();
    }

    // With a short time-out a silent unit shows the error each cycle and is asked again.
    void monitorTimesOutAndAsksAgain() {
        startOn("pty");
        unit->faults().silent = true;
        // The monitor is set up by hand: one frame to send, the acknowledgement it expects, a
        // status text, a time-out of 1 and m_bCSQ set.
        frmCommunication& monitor = CommunicationWindow();
        monitor.dados_add(sim::encodeFrame(1, 83, {}).wire);
        monitor.resp_add(sim::encodeFrame(1, sim::kAckCode, QByteArray(1, 83)).wire);
        monitor.string_add("Lendo sinal da antena...");
        monitor.i_timeout = 1;
        monitor.m_bCSQ = true;
        // Pressed once the time-out message is shown and the request has gone out a second time,
        // which proves a new cycle began after the error.
        WhenShown press(
            [&] { return prompts->messages().size() >= 1 && simulator().receivedCount(83) >= 2; },
            [&] { monitor.Command1_Click(); });
        monitor.exec();
        QVERIFY(press.acted());
        // After "Ok" the monitor reports m_bOK, shows "Fechando serial..." and has emptied its
        // queue of frames to send.
        QVERIFY(monitor.m_bOK);
        QCOMPARE(prompts->messages().first(), kShortReply);
        QCOMPARE(monitor.lblStatus->text(), QStringLiteral("Fechando serial..."));
        QVERIFY(monitor.col_dados.isEmpty());
        // Unloads the window so the next test gets a fresh one.
        UnloadCommunicationWindow();
    }

    // A serial device pulled while the monitor waits for an answer: reported
    // once, and the monitor ends as "Ok" ends it, without a time-out message.
    void monitorEndsWhenItsLineIsLost() {
        startOn("pty");
        // A pty with nobody on the far side serves as the serial device here; the unit simulator
        // is not involved.
        auto device = std::make_unique<sim::PtyPair>(); // nobody answers on it
        QVERIFY(device->isOpen());
        const QString path = device->slavePath();
        // Points COM1 at the pty so the monitor opens it.
        SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", path);
        frmCommunication& monitor = CommunicationWindow();
        monitor.dados_add(sim::encodeFrame(1, 83, {}).wire);
        monitor.resp_add(sim::encodeFrame(1, sim::kAckCode, QByteArray(1, 83)).wire);
        monitor.string_add("Lendo sinal da antena...");
        monitor.i_timeout = 1;
        monitor.m_bCSQ = true;
        // Once est_estado reaches 2, the pty is destroyed under the open port.
        WhenShown pull([&] { return monitor.est_estado == 2; }, [&] { device.reset(); });
        // Its condition never holds.
        WhenShown giveUp([] { return false; }, [&] { monitor.Command1_Click(); });
        monitor.exec();
        QVERIFY(pull.acted());
        QVERIFY(monitor.m_bOK);
        // The monitor closed the port after the loss and reported it once, naming COM1 and its
        // path.
        QVERIFY(!monitor.channel().serialPort().isOpen());
        QCOMPARE(prompts->messages(),
                 QStringList{QStringLiteral("A porta COM1 (%1) foi desconectada.").arg(path)});
        UnloadCommunicationWindow();
    }

    // An answer arriving in pieces ends its cycle the moment the frame is
    // whole, before the next tick; "[Runner] TickPacing=1" brings back the
    // wait for the byte count to stop growing, ticks later, and a frame begun
    // is waited for even when its pieces come further apart than a tick.
    void monitorAnswerInPiecesEndsTheCycle_data() {
        // gapMs is the pause between pieces: 20 ms fits inside a tick, 500 ms does not.
        QTest::addColumn<bool>("tickPacing");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("events") << false << 20;
        QTest::newRow("ticks") << true << 20;
        QTest::newRow("ticks, pieces wider than a tick") << true << 500;
    }
    void monitorAnswerInPiecesEndsTheCycle() {
        QFETCH(bool, tickPacing);
        QFETCH(int, gapMs);
        startOn("pty");
        // TickPacing is written before the monitor starts and set back to "0" after it, so later
        // tests run with the event-paced default.
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", tickPacing ? "1" : "0");
        unit->unit().signal = 20;
        // Replies arrive in pieces of 3 bytes, gapMs apart.
        unit->faults().burstSize = 3;
        unit->faults().burstGapMs = gapMs;
        frmCommunication& monitor = CommunicationWindow();
        monitor.dados_add(sim::encodeFrame(1, 83, {}).wire);
        monitor.resp_add(sim::encodeFrame(1, sim::kAckCode, QByteArray(1, 83)).wire);
        monitor.string_add("Lendo sinal da antena...");
        monitor.i_timeout = 1;
        monitor.m_bCSQ = true;
        int ticks = 0;
        int ticksWhenShown = -1;
        // Counted after the monitor's own tick handler.
        connect(monitor.Timer1, &QTimer::timeout, this, [&] { ++ticks; });
        // The first time the bar shows 64, the tick count is noted and "Ok" is pressed.
        connect(monitor.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 64 && ticksWhenShown < 0) {
                ticksWhenShown = ticks;
                monitor.Command1_Click();
            }
        });
        WhenShown giveUp([] { return false; }, [&] { monitor.Command1_Click(); });
        // A 15-second backstop presses "Ok" if the answer never completes, so exec always returns.
        QTimer::singleShot(15000, &monitor, [&] { monitor.Command1_Click(); });
        monitor.exec();
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", "0");
        UnloadCommunicationWindow();
        QCOMPARE(prompts->messages(), QStringList());
        // Ticks: open, send; by events the answer comes before the third.
        if (tickPacing)
            QVERIFY2(ticksWhenShown >= 3, qPrintable(QString::number(ticksWhenShown)));
        else
            QCOMPARE(ticksWhenShown, 2);
    }
};

// Builds the test runner's main for this class; the moc include supplies the Q_OBJECT code.
QTEST_MAIN(tst_Diagnostics)
#include "tst_diagnostics.moc"
