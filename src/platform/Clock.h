#pragma once
#include <QDateTime>

// Time as the waits and the error log see it.
namespace Clock {
// Seconds on a monotonic clock: keeps growing across midnight, so waits measure real elapsed time.
double MonotonicSeconds();
QDateTime Now();
// Serves pending window, timer and port events.
void PumpEvents();
// Serves pending events, then rests a moment, for loops that wait on the clock.
void PumpEventsAndRest();
} // namespace Clock
