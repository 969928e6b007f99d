// The window's commands kept in the unit history: the login (its failure
// too), the status report with its counters, the read with its set.
#include "app/TerminalStates.h"
#include "history/UnitHistory.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTest>

class tst_WindowHistory : public QObject, private TerminalSession {
    Q_OBJECT

    QList<HistoryEvent> events() const {
        QString fault;
        const std::unique_ptr<UnitHistory> history = OpenUnitHistory(DefaultHistoryPath(), fault);
        return history ? history->events(QStringLiteral("1")) : QList<HistoryEvent>();
    }
    static QStringList commands(const QList<HistoryEvent>& events) {
        QStringList out;
        for (const HistoryEvent& e : events)
            out << e.command + QLatin1Char(' ') + e.result;
        return out;
    }

private slots:
    void init() {
        QFile::remove(DefaultHistoryPath());
        open(ApplyLoggedOutState);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        w->txtId->setText(QStringLiteral("1"));
        w->txtHwPassword->setText(QStringLiteral("8073"));
    }
    void cleanup() { QVERIFY(close()); }

    void commandsKept() {
        w->mnuLogin->trigger();
        w->mnuStatus->trigger();
        w->mnuLer->trigger();
        const QList<HistoryEvent> kept = events();
        QCOMPARE(commands(kept), (QStringList{"read ok", "status ok", "login ok"}));
        QVERIFY(kept.at(1).counters.contains(QStringLiteral("Restarts")));
        QVERIFY(!kept.at(0).parametersDigest.isEmpty());
        QCOMPARE(kept.at(0).firmware, QStringLiteral("2.3.1.0"));
        QCOMPARE(kept.at(2).firmware, QStringLiteral("2.3.1.0"));
        QCOMPARE(kept.at(0).address, QStringLiteral("tcp 127.0.0.1:%1").arg(unit->tcpPort()));
    }

    void failedLoginKept() {
        unit->faults().silent = true;
        w->mnuLogin->trigger();
        QCOMPARE(commands(events()), QStringList{"login failed"});
    }
};

QTEST_MAIN(tst_WindowHistory)
#include "tst_windowhistory.moc"
