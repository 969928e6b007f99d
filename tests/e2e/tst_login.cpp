// Logging in, reading the firmware version, running, stopping and debugging a
// unit from the main window, against the unit simulator over a pty and TCP.
#include "app/LoginMenu.h"
#include "app/TerminalStates.h"
#include "app/UnitCommands.h"
#include "app/frmTerminal.h"
#include "operations/frmDebug.h"
#include "platform/Prompts.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"
#include "support/TestBytes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

// True only when the logout menu, the run menu and toolbar button 8 are all enabled, so a login
// that enables just some of them still counts as logged out.
bool loggedIn(const frmTerminal& w) {
    return w.mnuLogout->isEnabled() && w.mnuExecutar->isEnabled() && w.tbButton(8)->isEnabled();
}

} // namespace

// Each test gets a fresh main window in the logged-out state from init, and cleanup fails the test
// if closing it does not succeed; w, unit and prompts come from the privately inherited
// TerminalSession.
class tst_Login : public QObject, private TerminalSession {
    Q_OBJECT

    void startOn(const QString& transport) {
        // A failed start marks the test failed and returns only from this helper; the calling test
        // goes on.
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        // Default fields for a valid login: ID 1 and password 8073, whose digits the unit receives
        // as the bytes 8, 0, 7, 3.
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
    }

private slots:
    // Every test starts logged out, so the menus and toolbar begin disabled.
    void init() { open(ApplyLoggedOutState); }
    void cleanup() { QVERIFY(close()); }

    // AddTransportRows runs the test once for each transport row.
    void loginShowsTheFirmwareAndLogsIn_data() { AddTransportRows(); }
    void loginShowsTheFirmwareAndLogsIn() {
        QFETCH(QString, transport);
        startOn(transport);
        QVERIFY(!loggedIn(*w));
        // The login command returns only after its exchange with the simulator, so everything
        // below can be checked at once.
        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        // A login sends code 12, then code 9 to read the firmware version that fills the label
        // below.
        QCOMPARE(ReceivedCodes(unit->simulator()), (QList<int>{12, 9}));
        QCOMPARE(unit->simulator().receivedFrames()[0].payload(), Bytes({8, 0, 7, 3}));
        // Compared exactly, including the double space after the colon and the spaces between the
        // parts.
        QCOMPARE(w->lblFirmware->text(), QStringLiteral("Firmware:  2. 3. 1b 0"));
        QVERIFY(loggedIn(*w));
        // Login stays enabled after a successful login, and so does toolbar button 7, while button
        // 17 stays disabled.
        QVERIFY(w->mnuLogin->isEnabled() && w->tbButton(7)->isEnabled());
        QVERIFY(!w->tbButton(17)->isEnabled());
        // The progress bar is reset to 0 and the status bar is left empty once the command ends.
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

    void wrongPasswordLeavesTheStates_data() { AddTransportRows(); }
    void wrongPasswordLeavesTheStates() {
        QFETCH(QString, transport);
        startOn(transport);
        // The simulated unit now expects a different password, so it rejects each of the tool's
        // attempts.
        unit->unit().password = "1234";
        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(), QStringList{"Não foi possível logar no hardware"});
        // Three code 12 frames: the first attempt plus two retries. No version query follows a
        // failed login.
        QCOMPARE(unit->simulator().receivedCount(12), 3); // first try and two retries
        // No code 9 version query is sent after a failed login.
        QCOMPARE(unit->simulator().receivedCount(9), 0);
        QVERIFY(!loggedIn(*w));
    }

    // Each row blanks one field and names the prompt that must appear. The stop row over TCP is
    // refused before any field is looked at, even though both fields are empty. The version row
    // expects two prompts joined by a newline, which the test splits again.
    void fieldChecksSendNothing_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("login without password") << "pty"
                                                << "login"
                                                << "1"
                                                << ""
                                                << "Preencha o campo Senha!";
        QTest::newRow("login over tcp without id")
            << "tcp"
            << "login"
            << ""
            << "8073"
            << "Preencha campo ID NORVA para comunicação via TCP!";
        QTest::newRow("logout without id") << "pty"
                                           << "logout"
                                           << ""
                                           << "8073"
                                           << "Preencha campo ID NORVA!";
        QTest::newRow("run without id") << "pty"
                                        << "run"
                                        << ""
                                        << "8073"
                                        << "Preencha campo ID NORVA!";
        QTest::newRow("stop without password") << "pty"
                                               << "stop"
                                               << "1"
                                               << ""
                                               << "Preencha o campo Senha!";
        QTest::newRow("stop over tcp before any field check")
            << "tcp"
            << "stop"
            << ""
            << ""
            << "Não é permitido parar a execução através de TCP!";
        QTest::newRow("debug without id") << "pty"
                                          << "debug"
                                          << ""
                                          << "8073"
                                          << "Preencha campo ID NORVA!";
        QTest::newRow("version over tcp without id")
            << "tcp"
            << "version"
            << ""
            << "8073"
            << "Preencha campo ID NORVA!\nmnuVersionFirmware_Click: 9 Subscript out of range";
    }
    void fieldChecksSendNothing() {
        QFETCH(QString, transport);
        QFETCH(QString, command);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Each row's command must be a key here. QMap::operator[] on a missing key would insert a
        // null function pointer and return it.
        const QMap<QString, void (*)(frmTerminal&)> commands{
            {"login", mnuLogin_Click},   {"logout", mnuLogout_Click},
            {"run", mnuExecutar_Click},  {"stop", mnuParar_Click},
            {"debug", mnuDepurar_Click}, {"version", mnuVersionFirmware_Click}};
        startOn(transport);
        // The row's values replace the defaults set by startOn; an empty string leaves the field
        // blank.
        w->txtId->setText(id);
        w->txtHwPassword->setText(password);
        commands[command](*w);
        QCOMPARE(prompts->messages(), message.split('\n'));
        // Gives any frame the tool might have sent time to reach the simulator before the check
        // that none arrived.
        QTest::qWait(50);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // A password containing a letter produces a single critical box titled "Erro", sends nothing,
    // and leaves the window logged out.
    void nonDigitPasswordFailsWithTheErroBox() {
        startOn("pty");
        w->txtHwPassword->setText("80a3");
        mnuLogin_Click(*w);
        QCOMPARE(prompts->shown().size(), 1);
        QCOMPARE(prompts->shown()[0].title, QStringLiteral("Erro"));
        QCOMPARE(prompts->shown()[0].text, QStringLiteral("Erro 13, Type mismatch"));
        QCOMPARE(prompts->shown()[0].icon, Prompts::Icon::Critical);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        QVERIFY(!loggedIn(*w));
    }

    // Over the serial line a blank ID is not refused; the frames go to unit 1. Over TCP a blank ID
    // is refused, as in the field-check rows.
    void serialLoginWithoutIdAddressesUnitOne() {
        startOn("pty");
        w->txtId->setText("");
        mnuLogin_Click(*w);
        QVERIFY(unit->simulator().receivedCount(12) >= 1);
        QCOMPARE(unit->simulator().receivedFrames()[0].id(), quint16(1));
    }

    // With the unit silent, logout sends code 13 three times, gets no answer, shows no message,
    // and still switches the window to logged out.
    void logoutWithASilentUnitStillLogsOut_data() { AddTransportRows(); }
    void logoutWithASilentUnitStillLogsOut() {
        QFETCH(QString, transport);
        startOn(transport);
        mnuLogin_Click(*w);
        QVERIFY(loggedIn(*w));
        unit->faults().silent = true;
        mnuLogout_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(unit->simulator().receivedCount(13), 3);
        QVERIFY(!loggedIn(*w));
    }

    // sends is the number of code 17 frames expected; payload is 1 for run and 0 for stop. Silent
    // rows expect three sends and an error prompt.
    void runAndStop_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("run over pty") << "pty"
                                      << "run" << false << QStringList() << 1 << Bytes({1});
        QTest::newRow("run over tcp") << "tcp"
                                      << "run" << false << QStringList() << 1 << Bytes({1});
        QTest::newRow("run without answer")
            << "pty"
            << "run" << true << QStringList{"Erro ao colocar hardware em execução!"} << 3
            << Bytes({1});
        QTest::newRow("stop over pty") << "pty"
                                       << "stop" << false << QStringList() << 1 << Bytes({0});
        QTest::newRow("stop without answer")
            << "pty"
            << "stop" << true << QStringList{"Erro ao parar execução do hardware!"} << 3
            << Bytes({0});
    }
    void runAndStop() {
        QFETCH(QString, transport);
        QFETCH(QString, command);
        QFETCH(bool, silent);
        QFETCH(QStringList, messages);
        QFETCH(int, sends);
        QFETCH(QByteArray, payload);
        startOn(transport);
        unit->faults().silent = silent;
        (command == "run" ? mnuExecutar_Click : mnuParar_Click)(*w);
        QCOMPARE(prompts->messages(), messages);
        QCOMPARE(unit->simulator().receivedCount(17), sends);
        // The last frame received carries the run or stop byte.
        QCOMPARE(unit->simulator().receivedFrames().last().payload(), payload);
        // The unit's running flag is checked only when the unit answered. A silent unit keeps its
        // previous state.
        if (!silent)
            QCOMPARE(unit->unit().running, payload == Bytes({1}));
        // The progress bar ends at 0 on success and on failure.
        QCOMPARE(w->ProgressBar1->value(), 0);
    }

    // Run never compares replies: any valid frame from the unit is its answer.
    void runAcceptsAnyValidFrame() {
        startOn("pty");
        // Every reply is replaced with a frame for unit 1 with code 200 and payload 1, 2, which
        // matches nothing a run would expect. The run still succeeds after one send.
        unit->faults().replaceReplies = sim::encodeFrame(1, 200, Bytes({1, 2})).wire;
        mnuExecutar_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(unit->simulator().receivedCount(17), 1);
    }

    void debugShowsTheTraceThenLogsInAndSwitchesItOff_data() { AddTransportRows(); }
    void debugShowsTheTraceThenLogsInAndSwitchesItOff() {
        QFETCH(QString, transport);
        startOn(transport);
        // Holds the last trace text read from the debugger window.
        QString shown;
        // The operator reads the trace in the debugger window, then presses "OK".
        QTimer closer;
        // mnuDepurar_Click does not return until the debugger window is closed. This callback,
        // polled every 50 ms while that call is running, plays the operator.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // Ticks that come before the window exists or is shown do nothing.
            if (!DebugWindowLoaded() || !DebugWindow().isVisible())
                return;
            shown = DebugWindow().txtRecv1->toPlainText();
            // OK is pressed only after a trace line has arrived, so shown holds it when the call
            // returns.
            if (shown.contains("dbg:"))
                DebugWindow().Command1->click();
        });
        closer.start(50);
        mnuDepurar_Click(*w);
        QVERIFY2(shown.contains("dbg:"), qPrintable(shown));
        QCOMPARE(prompts->messages(), QStringList());
        // Debug is switched on with code 10 and payload 1, then a login (code 12), then debug is
        // switched off with code 10 and payload 0 once the window is closed.
        QCOMPARE(ReceivedCodes(unit->simulator()), (QList<int>{10, 12, 10}));
        QCOMPARE(unit->simulator().receivedFrames()[0].payload(), Bytes({1}));
        QCOMPARE(unit->simulator().receivedFrames()[2].payload(), Bytes({0}));
        QVERIFY(!unit->unit().debug);
        QVERIFY(!w->mnuDepurar->isChecked());
        QVERIFY(!DebugWindowLoaded());
    }

    // With the unit silent, debug mode fails with a prompt, the menu check mark stays on, and no
    // debugger window is loaded.
    void failedDebugKeepsTheCheckMark() {
        startOn("pty");
        unit->faults().silent = true;
        mnuDepurar_Click(*w);
        QCOMPARE(prompts->messages(), QStringList{"Erro ao colocar hardware em depuração!"});
        QVERIFY(w->mnuDepurar->isChecked());
        QVERIFY(!DebugWindowLoaded());
    }

    // A firmware text with three dots gives the version plus Build. One with four dots also adds
    // PIC.
    void versionMessage_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("length 5 over pty")
            << "pty"
            << "2.2.9.19" << QStringList{"Versão do firmware: 2.2.9 Build: 19"};
        QTest::newRow("length 6 over tcp")
            << "tcp"
            << "2.3.1.5.12" << QStringList{"Versão do firmware: 2.3.1 Build: 5 PIC: 12"};
    }
    void versionMessage() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(QStringList, messages);
        startOn(transport);
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        // The cancel flag is set beforehand to show that the version command clears it by the end.
        w->unitWait.cancel = true;
        mnuVersionFirmware_Click(*w);
        QCOMPARE(prompts->messages(), messages);
        // The version query is sent with payload 0.
        QCOMPARE(unit->simulator().receivedFrames().first().payload(), Bytes({0}));
        QVERIFY(!w->unitWait.cancel);
    }

    // With no answer, a single box appears whose title is the menu handler's name and whose text
    // is that name followed by "9 Subscript out of range".
    void versionWithoutAnswerIsReportedUnderTheMenuName() {
        startOn("pty");
        unit->faults().silent = true;
        mnuVersionFirmware_Click(*w);
        QCOMPARE(prompts->shown().size(), 1);
        QCOMPARE(prompts->shown()[0].title, QStringLiteral("mnuVersionFirmware_Click"));
        QCOMPARE(prompts->shown()[0].text,
                 QStringLiteral("mnuVersionFirmware_Click: 9 Subscript out of range"));
    }

    void cancelEndsTheWaitAfterLogin() {
        startOn("pty");
        // Cancel only sets the flag; nothing is waiting yet.
        mnuCancel_Click(*w);
        QVERIFY(w->unitWait.cancel);
        mnuLogin_Click(*w); // its 1-second wait ends at once, and the flag is cleared at the end
        QVERIFY(!w->unitWait.cancel);
        QVERIFY(loggedIn(*w));
    }
};

// QTEST_MAIN creates the application and runs every private slot with its data rows. The moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_Login)
#include "tst_login.moc"
