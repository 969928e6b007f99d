#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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

void PumpEventsAndRest() {
    PumpEvents();
    QThread::usleep(500);
}

} // namespace Clock
