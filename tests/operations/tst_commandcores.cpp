// The unit commands without a main window: each runs on a parameter set and a
// view of its own, against the unit simulator over a pty and TCP, and tells
// how it ended and what it showed.
#include "app/DiagnosticsMenu.h"
#include "connection/ConnectionSettings.h"
#include "firmware/FirmwareTransfer.h"
#include "link/Wait.h"
#include "operations/Diagnostics.h"
#include "operations/LoginCommands.h"
#include "platform/Prompts.h"
#include "platform/UnitLock.h"
#include "runner/frmCommunication.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/RecordingView.h"
#include "support/SimulatorFixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using Prompts::Answer;

// Lets CommandOutcome be a QTest data column.
Q_DECLARE_METATYPE(CommandOutcome)

namespace {

// Unit with id 1 and hardware password 8073; the login rows using 8073 end Done unless the
// simulator is silent.
UnitParameters UnitOne() {
    UnitParameters p;
    p.id = QStringLiteral("1");
    p.hwPassword = QStringLiteral("8073");
    p.apn = QStringLiteral("apn.one");
    p.apn2 = QStringLiteral("apn.two");
    return p;
}

} // namespace

class tst_CommandCores : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    // Supplies queued answers to the commands' prompts and reads back the messages they showed;
    // rebuilt in init.
    std::unique_ptr<Prompts::Script> prompts;
    // One view for every test; init clears what the last test recorded.
    RecordingView view;

    void startOn(const QString& transport) {
        // Starts the simulator on the named transport, failing with the fixture's own error text.
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
    }

private slots:
    void init() {
        // A fresh simulator and prompt script per test, so received frames, queued answers and
        // messages start empty.
        unit = std::make_unique<SimulatorFixture>();
        prompts = std::make_unique<Prompts::Script>();
        view.clear();
    }
    void cleanup() {
        prompts.reset();
        unit.reset();
    }

    void login_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<CommandOutcome>("outcome");
        QTest::addColumn<QStringList>("messages");
        // Right password over both transports: Done, with no message shown.
        QTest::newRow("pty") << "pty"
                             << "8073" << false << CommandOutcome::Done << QStringList();
        QTest::newRow("tcp") << "tcp"
                             << "8073" << false << CommandOutcome::Done << QStringList();
        // Same password but the simulator stays silent: the login fails with this message.
        QTest::newRow("silent") << "pty"
                                << "8073" << true << CommandOutcome::Failed
                                << QStringList{"Não foi possível logar no hardware"};
        // Empty password: nothing is sent and the password field gets focus.
        QTest::newRow("no password")
            << "pty"
            << "" << false << CommandOutcome::NotSent << QStringList{"Preencha o campo Senha!"};
        // Non-digit password: fails with this message.
        QTest::newRow("not digits")
            << "pty"
            << "80a3" << false << CommandOutcome::Failed << QStringList{"Erro 13, Type mismatch"};
    }
    void login() {
        QFETCH(QString, transport);
        QFETCH(QString, password);
        QFETCH(bool, silent);
        QFETCH(CommandOutcome, outcome);
        QFETCH(QStringList, messages);
        startOn(transport);
        // The simulator's silent flag is set after start and before the command runs.
        unit->faults().silent = silent;
        UnitParameters p = UnitOne();
        p.hwPassword = password;
        UnitWaitState wait;
        wait.cancel = true; // no need to sit out the second after the login
        int loggedIn = 0;
        QCOMPARE(Login(p, view, wait, [&] { ++loggedIn; }), outcome);
        QCOMPARE(prompts->messages(), messages);
        // The logged-in callback and the view's end run once, and only when the login is Done.
        QCOMPARE(loggedIn, outcome == CommandOutcome::Done ? 1 : 0);
        QCOMPARE(view.ended, outcome == CommandOutcome::Done ? 1 : 0);
        if (outcome == CommandOutcome::Done) {
            // The simulator received code 12 and then code 9, and the view shows the firmware
            // caption built from the unit's answers.
            QCOMPARE(ReceivedCodes(unit->simulator()), (QList<int>{12, 9}));
            QCOMPARE(view.firmwareCaption, QStringLiteral("Firmware:  2. 3. 1b 0"));
        }
        if (outcome == CommandOutcome::NotSent) {
            // NotSent focuses the password field and puts no frame on the line.
            QCOMPARE(view.focusedFields, QList<ParameterField>{ParameterField::HwPassword});
            QVERIFY(unit->simulator().receivedFrames().isEmpty());
        }
    }

    // A unit another command holds (here, or in another program) is not
    // reached: the window says who holds it.
    void loginToAUnitAnotherCommandHolds() {
        startOn("tcp");
        // The lock key is the line's address plus the unit id on a new line, so the same unit on
        // another line gets a different key.
        const QString line = LineAddress(CurrentConnectionSettings());
        // Taken as another program takes it: its own open file, locked, its id inside.
        const QString key = line + QStringLiteral("\n1");
        QVERIFY(UnitLock::Take(key).lock); // makes the folder, then lets go
        // Opens the lock file as a separate descriptor and locks it exclusively without blocking,
        // as another process would; the lock lasts until the close below.
        const int held = ::open(QFile::encodeName(UnitLock::FilePath(key)).constData(), O_RDWR);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
        // Writes 4242 at the start of the file, the process the message below reports as the
        // holder.
        QVERIFY(::pwrite(held, "4242\n", 5, 0) == 5);
        UnitWaitState wait;
        wait.cancel = true;
        // The lock check fails the login before any frame is sent, showing the holder message
        // followed by the usual failure message.
        QCOMPARE(Login(UnitOne(), view, wait, [] {}), CommandOutcome::Failed);
        QCOMPARE(prompts->messages(),
                 (QStringList{QStringLiteral("A unidade 1 em %1 já está em uso por outro comando "
                                             "(processo %2).")
                                  .arg(line)
                                  .arg(4242),
                              "Não foi possível logar no hardware"}));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        ::close(held);
    }

    // Logged out whatever the unit answered; the outcome says whether it did.
    void logout_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<CommandOutcome>("outcome");
        QTest::newRow("acknowledged") << false << CommandOutcome::Done;
        QTest::newRow("silent") << true << CommandOutcome::Failed;
    }
    void logout() {
        QFETCH(bool, silent);
        QFETCH(CommandOutcome, outcome);
        startOn("pty");
        unit->faults().silent = silent;
        int loggedOut = 0;
        // The logged-out callback and the view's end run once whether the unit answered or not.
        QCOMPARE(Logout(UnitOne(), view, [&] { ++loggedOut; }), outcome);
        QCOMPARE(loggedOut, 1);
        QCOMPARE(view.ended, 1);
        // The view's last two recorded steps, whatever the outcome.
        QCOMPARE(view.steps().last(2), (QStringList{"100 Pronto!", "0 "}));
    }

    void emptyIdentifierSendsNothing() {
        startOn("pty");
        UnitParameters p = UnitOne();
        // With no id, each of the four commands below refuses to send.
        p.id.clear();
        UnitWaitState wait;
        QCOMPARE(RunApplication(p, view), CommandOutcome::NotSent);
        QCOMPARE(DebugMode(p, view, wait), CommandOutcome::NotSent);
        QCOMPARE(ReadStatusReport(p, view).outcome, CommandOutcome::NotSent);
        QCOMPARE(ReadSimCard(p, view).outcome, CommandOutcome::NotSent);
        // Each refusal focuses the id field once, four in all, and none ends the view.
        QCOMPARE(view.focusedFields, QList<ParameterField>(4, ParameterField::Id));
        QCOMPARE(view.ended, 0);
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    void statusReport_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<CommandOutcome>("outcome");
        QTest::newRow("answered") << false << CommandOutcome::Done;
        QTest::newRow("silent") << true << CommandOutcome::Failed;
    }
    void statusReport() {
        QFETCH(bool, silent);
        QFETCH(CommandOutcome, outcome);
        startOn("tcp");
        unit->faults().silent = silent;
        // Sets one status byte to 7; the report's last line shows it as the restart count.
        unit->unit().status[38 - 2] = char(7);
        // Answers for the prompts the report raises, given in this order.
        prompts->answer(Answer::Ok);
        prompts->answer(Answer::No);
        const CommandResult result = ReadStatusReport(UnitOne(), view);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(view.ended, 1);
        if (silent) {
            // A silent unit gives no report text, yet the view still ends once.
            QCOMPARE(result.text, QString());
            return;
        }
        QVERIFY(result.text.endsWith("\r\nRestarts por falta de comunicação: 7\r\n"));
        // The first message shown is the report itself.
        QCOMPARE(prompts->messages().value(0), result.text);
    }

    void simCardAnswer() {
        startOn("pty");
        const CommandResult result = ReadSimCard(UnitOne(), view);
        QCOMPARE(result.outcome, CommandOutcome::Done);
        // The answer names SIM card 1 and UnitOne's apn, and the same text is the only message
        // shown.
        QCOMPARE(result.text, QStringLiteral("SIMCARD 1 ativo. (apn.one)"));
        QCOMPARE(prompts->messages(), QStringList{result.text});
    }

    // The level the monitor showed last, once the operator pressed "Ok".
    void signalLevel() {
        startOn("pty");
        // Every 20 ms, presses the communication window's OK once it is loaded, visible and
        // showing a level; until then the press is skipped and the command keeps waiting on the
        // window.
        QTimer ok;
        connect(&ok, &QTimer::timeout, [] {
            if (CommunicationWindowLoaded() && CommunicationWindow().isVisible() &&
                CommunicationWindow().lblStatus->text().startsWith("Sinal:"))
                CommunicationWindow().Command1_Click();
        });
        ok.start(20);
        const CommandResult result = MonitorSignalLevel(UnitOne(), view);
        QCOMPARE(result.outcome, CommandOutcome::Done);
        // The result is the level text the window showed last.
        QCOMPARE(result.text, QStringLiteral("Sinal: 17dB - 54 %"));
        QCOMPARE(view.ended, 1);
        // The command unloads the window before it returns.
        QVERIFY(!CommunicationWindowLoaded());
    }

    void firmware_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<CommandOutcome>("outcome");
        QTest::addColumn<int>("remembered");
        // Confirmed and answered: Done, with two file names remembered.
        QTest::newRow("sent") << true << false << CommandOutcome::Done << 2;
        // Declined at the first prompt: nothing sent or remembered, yet the view still ends.
        QTest::newRow("declined") << false << false << CommandOutcome::NotSent << 0;
        // Silent unit: Failed after the image was chosen, so both names are still remembered.
        QTest::newRow("silent, aborted") << true << true << CommandOutcome::Failed << 2;
    }
    void firmware() {
        QFETCH(bool, confirmed);
        QFETCH(bool, silent);
        QFETCH(CommandOutcome, outcome);
        QFETCH(int, remembered);
        startOn("pty");
        unit->faults().silent = silent;
        QTemporaryDir dir;
        // The image lives in a temporary folder removed when dir leaves scope.
        const QString path = dir.filePath("image.hex");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SmallFirmwareImage());
        file.close();
        // Answers queued in the order they are consumed: the confirmation, the file path, two Yes
        // answers and an Abort.
        prompts->answer(confirmed ? Answer::Yes : Answer::No);
        prompts->text(path);
        prompts->answer(Answer::Yes);
        prompts->answer(Answer::Yes);
        prompts->answer(Answer::Abort);
        QStringList files;
        // The first callback records each filter and file name the command remembers; the second
        // returns 0 and the third member is left empty.
        const FirmwareWindow window{[&](const QString& filter, const QString& fileName) {
                                        files << filter + ' ' + fileName;
                                    },
                                    [] { return 0; },
                                    {}};
        QCOMPARE(SendFirmware(UnitOne(), view, window), outcome);
        QCOMPARE(files.size(), remembered);
        if (remembered)
            QCOMPARE(files, (QStringList{"*.hex *.hex", "*.hex " + path}));
        QCOMPARE(view.ended, 1);
        // Code 11 reaches the simulator only when the transfer ends Done.
        QCOMPARE(unit->simulator().receivedCount(11), outcome == CommandOutcome::Done ? 1 : 0);
    }
};

QTEST_MAIN(tst_CommandCores)
#include "tst_commandcores.moc"
