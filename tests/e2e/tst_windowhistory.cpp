// The window's commands kept in the unit history: the login (its failure
// too), the status report with its counters, the read with its set, the
// comparison, the write with its backup and its verification, the service
// report and the diagnostics.
#include "app/TerminalStates.h"
#include "app/frmCompare.h"
#include "history/HistoryKeeper.h"
#include "history/UnitHistory.h"
#include "platform/SettingsStore.h"
#include "support/TerminalSession.h"
#include "support/WhenShown.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>

// Each test clears the history file and the settings, starts a unit over TCP with id 1 and
// password 8073, triggers window items, then reads unit 1's events back from the history file and
// compares them as "command result" strings, newest first.
class tst_WindowHistory : public QObject, private TerminalSession {
    Q_OBJECT

    QList<HistoryEvent> events() const {
        QString fault;
        // The open fault text is discarded. If the history cannot be opened the list is empty, and
        // the comparisons then fail as if nothing had been kept.
        const std::unique_ptr<UnitHistory> history = OpenUnitHistory(DefaultHistoryPath(), fault);
        return history ? history->events(QStringLiteral("1")) : QList<HistoryEvent>();
    }
    static QStringList commands(const QList<HistoryEvent>& events) {
        QStringList out;
        // Builds "command result" strings such as "login ok" or "verify failed".
        for (const HistoryEvent& e : events)
            out << e.command + QLatin1Char(' ') + e.result;
        return out;
    }

private slots:
    void init() {
        // Removes earlier events and saved safeguard settings so they cannot leak from one test or
        // data row into the next.
        QFile::remove(DefaultHistoryPath());
        QFile::remove(SettingsStore::FilePath(Prompts::kAppTitle));
        open(ApplyLoggedOutState);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        w->txtId->setText(QStringLiteral("1"));
        w->txtHwPassword->setText(QStringLiteral("8073"));
    }
    void cleanup() {
        // The compare row leaves frmCompare dialogs open; they are closed before the window is.
        for (frmCompare* dialog : w->findChildren<frmCompare*>())
            dialog->close();
        QVERIFY(close());
    }

    void commandsKept() {
        w->mnuLogin->trigger();
        w->mnuStatus->trigger();
        w->mnuLer->trigger();
        const QList<HistoryEvent> kept = events();
        // Newest first: read, then status, then login. Index 1 is the status event and index 0 the
        // read.
        QCOMPARE(commands(kept), (QStringList{"read ok", "status ok", "login ok"}));
        QVERIFY(kept.at(1).counters.contains(QStringLiteral("Restarts")));
        // A read keeps a digest of the parameter set it received.
        QVERIFY(!kept.at(0).parametersDigest.isEmpty());
        // Both the read and the login keep the firmware in its four-part form.
        QCOMPARE(kept.at(0).firmware, QStringLiteral("2.3.1.0"));
        QCOMPARE(kept.at(2).firmware, QStringLiteral("2.3.1.0"));
        QCOMPARE(kept.at(0).address, QStringLiteral("tcp 127.0.0.1:%1").arg(unit->tcpPort()));
    }

    void failedLoginKept() {
        // With a silent unit the login still keeps an event, marked failed.
        unit->faults().silent = true;
        w->mnuLogin->trigger();
        QCOMPARE(commands(events()), QStringList{"login failed"});
    }

    // A unit that lost requests sent together is kept so, and the window
    // reads it one request at a time from then on.
    void unitThatLostOverlappingRequests() {
        // A 20 ms round trip with rxFrames set to 1 makes the simulator lose requests that arrive
        // together. unheardCount counts those losses.
        unit->faults().roundTripMs = 20;
        unit->faults().rxFrames = 1;
        ApplyLoggedInState(*w);
        w->mnuLer->trigger();
        const int unheard = unit->simulator().unheardCount();
        QVERIFY(unheard > 0);
        w->mnuLer->trigger();
        // An unchanged count means the second read lost nothing, because it sent one request at a
        // time.
        QCOMPARE(unit->simulator().unheardCount(), unheard);
        const QList<HistoryEvent> kept = events();
        QCOMPARE(commands(kept), (QStringList{"read ok", "read ok"}));
        // Index 1 is the first read, which lost requests and is flagged. Index 0 is the second
        // read, which is not flagged.
        QVERIFY(kept.at(1).oneAtATime);
        QVERIFY(!kept.at(0).oneAtATime);
        // The APN is still read in full despite the losses.
        QCOMPARE(w->txtAPN->text(), QStringLiteral("apn.exemplo.com.br"));
    }

    // Every command that reaches the unit keeps its event, newest first.
    void unitCommandsKept_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("setting"); // a safeguard changed, or a unit fault
        QTest::addColumn<QString>("input");   // what the operator types or picks
        // Newest first, with every event the item adds.
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("compare") << "mnuComparar"
                                 << ""
                                 << "" << QStringList{"compare ok"};
        // The read comes first because the test triggers mnuLer before the write; backup, write
        // and verify follow it.
        QTest::newRow("write, verified")
            << "mnuGravar"
            << "verify"
            << "" << QStringList{"verify ok", "write ok", "backup ok", "read ok"};
        // ignoredWrites makes the unit drop the code-46 write. The verification then fails, and
        // its reason must name the APN.
        QTest::newRow("write, a field not taken")
            << "mnuGravar"
            << "verify, APN not taken"
            << "" << QStringList{"verify failed", "write ok", "backup ok", "read ok"};
        // Without a backup and a verification only the read and the write remain, and the write's
        // reason is kWithoutBackup.
        QTest::newRow("write without backup") << "mnuGravar"
                                              << "no backup"
                                              << "" << QStringList{"write ok", "read ok"};
        QTest::newRow("service report") << "mnuRelatorio"
                                        << ""
                                        << "relatorio.html" << QStringList{"report ok"};
        QTest::newRow("module information") << "mnuVersionGSM"
                                            << ""
                                            << "" << QStringList{"modem ok"};
        QTest::newRow("test SMS") << "mnuSMS"
                                  << ""
                                  << "5511999990000" << QStringList{"sms ok"};
        QTest::newRow("SIM card read") << "mnuLeSimCard"
                                       << ""
                                       << "" << QStringList{"sim ok"};
        QTest::newRow("SIM card switched") << "mnuTrocaSimCard"
                                           << ""
                                           << "" << QStringList{"sim-switch ok"};
        QTest::newRow("CPU reset") << "mnuResetCPU"
                                   << ""
                                   << "" << QStringList{"reset-cpu ok"};
        QTest::newRow("watchdog reset") << "mnuReset"
                                        << ""
                                        << "" << QStringList{"reset-watchdog ok"};
    }
    void unitCommandsKept() {
        QFETCH(QString, item);
        QFETCH(QString, setting);
        QFETCH(QString, input);
        QFETCH(QStringList, kept);
        QTemporaryDir dir; // where the report goes; no programmer tool for the resets here
        const QString previous = QDir::currentPath();
        // Files that a command writes relative to the working directory land in the temporary
        // folder. The previous directory is restored right after the trigger.
        QDir::setCurrent(dir.path());
        ApplyLoggedInState(*w);
        // Verification is checked only for rows whose setting begins with "verify". The backup is
        // checked on every row except "no backup".
        w->mnuVerificarDepois->setChecked(setting.startsWith(QLatin1String("verify")));
        w->mnuCopiaAntes->setChecked(setting != QLatin1String("no backup"));
        if (setting.endsWith(QLatin1String("APN not taken")))
            unit->faults().ignoredWrites = {46};
        if (!input.isEmpty())
            prompts->text(item == QLatin1String("mnuRelatorio") ? dir.filePath(input) : input);
        // A Yes answer is queued for rows that ask for a reset confirmation. Rows that ask nothing
        // leave it unused.
        prompts->answer(Prompts::Answer::Yes); // the reset confirmation, when asked
        // at() throws on a name missing from the map, so a misspelled item in the data stops the
        // row.
        const std::map<QString, QAction*> items{{"mnuComparar", w->mnuComparar},
                                                {"mnuGravar", w->mnuGravar},
                                                {"mnuRelatorio", w->mnuRelatorio},
                                                {"mnuVersionGSM", w->mnuVersionGSM},
                                                {"mnuSMS", w->mnuSMS},
                                                {"mnuLeSimCard", w->mnuLeSimCard},
                                                {"mnuTrocaSimCard", w->mnuTrocaSimCard},
                                                {"mnuResetCPU", w->mnuResetCPU},
                                                {"mnuReset", w->mnuReset}};
        if (item ==
            QLatin1String("mnuGravar")) { // the form as the unit holds it, one field changed
            // Reading first gives the write a form that matches the unit. Only the APN is then
            // changed, so the read appears as the oldest event.
            w->mnuLer->trigger();
            w->txtAPN->setText(QStringLiteral("outra.apn"));
        }
        std::optional<WhenShown> viewer; // the module's identification, closed once shown
        if (item == QLatin1String("mnuVersionGSM"))
            viewer.emplace(ViewerShown, [] {
                if (DebugWindowLoaded())
                    DebugWindow().Command1_Click();
            });
        items.at(item)->trigger();
        QDir::setCurrent(previous);

        const QList<HistoryEvent> events = this->events();
        QCOMPARE(commands(events), kept);
        // Newest first, so this is the event of the command that ran last.
        const HistoryEvent& e = events.first();
        if (e.command == QLatin1String("compare"))
            QVERIFY(!e.parametersDigest.isEmpty()); // what the unit held, read whole
        if (e.command == QLatin1String("report"))
            QVERIFY(e.counters.contains(QStringLiteral("Restarts")));
        if (setting.endsWith(QLatin1String("APN not taken")))
            QVERIFY2(e.reason.contains(QStringLiteral("APN")), qPrintable(e.reason));
        if (setting == QLatin1String("no backup"))
            QCOMPARE(e.reason, kWithoutBackup);
    }
};

QTEST_MAIN(tst_WindowHistory)
#include "tst_windowhistory.moc"
