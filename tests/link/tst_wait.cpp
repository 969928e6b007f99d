#include "link/Wait.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// The waits are told apart by what ends them, never by how long they took.
class tst_Wait : public QObject {
    Q_OBJECT
private slots:
    void servesEventsWhileWaiting() {
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        Wait(0.05);
        QVERIFY(fired);
    }

    // Neither wait returns before its time when nothing else ends it (only a
    // lower bound: how much later it returns depends on the machine).
    void waitsLastAtLeastTheirTime_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("unitWait");
        QTest::newRow("module wait 0.3 s") << 0.3 << false;
        QTest::newRow("module wait 1 s") << 1.0 << false;
        QTest::newRow("main window wait 0.3 s") << 0.3 << true;
        QTest::newRow("main window wait 1 s") << 1.0 << true;
    }
    void waitsLastAtLeastTheirTime() {
        QFETCH(double, seconds);
        QFETCH(bool, unitWait);
        UnitWaitState state;
        QElapsedTimer clock;
        clock.start();
        if (unitWait)
            Wait(seconds, state);
        else
            Wait(seconds);
        QVERIFY2(clock.nsecsElapsed() > qint64(seconds * 1e9),
                 qPrintable(QStringLiteral("returned after %1 ms").arg(clock.elapsed())));
    }

    void cancelEndsTheUnitWait() {
        UnitWaitState state;
        QTimer::singleShot(20, [&] { state.cancel = true; });
        Wait(3600, state); // would hang the test if cancel were ignored
        QVERIFY(state.cancel);
    }

    void quietLineAfterArrivalEndsTheUnitWait() {
        UnitWaitState state;
        QTimer::singleShot(20, [&] { state.lastArrival = Clock::MonotonicSeconds(); });
        Wait(3600, state);
        QVERIFY(state.lastArrival != 0.0);
    }

    void lastArrivalIsClearedAtStart() {
        UnitWaitState state;
        state.lastArrival = 1.0; // long ago: must not end the new wait at once
        bool timerRan = false;
        QTimer::singleShot(30, [&] { timerRan = true; });
        Wait(0.1, state);
        QVERIFY(timerRan);
    }
};

QTEST_GUILESS_MAIN(tst_Wait)
#include "tst_wait.moc"
