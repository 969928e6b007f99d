#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Clock {

double MonotonicSeconds() {
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset by one so that a time taken at start-up is never the "no time" value 0.
    return 1.0 + static_cast<double>(since.nsecsElapsed()) / 1e9;
}

QDateTime Now() {
    return QDateTime::currentDateTime();
}

void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AwaitEvents(double atMostSeconds) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [] {});
    deadline.start(static_cast<int>(std::ceil(std::max(0.0, atMostSeconds) * 1000.0)));
    loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace Clock
