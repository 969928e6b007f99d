#include "link/Wait.h"
#include "platform/Clock.h"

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
