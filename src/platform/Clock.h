#pragma once
#include <QDateTime>

// Time as the waits and the error log see it.
namespace Clock {
// Seconds on a monotonic clock: keeps growing across midnight, so waits measure real elapsed time.
double MonotonicSeconds();
QDateTime Now();
// Serves pending window, timer and port events.
void PumpEvents();
// Serves the events that arrive within at most the given seconds, returning
// once some were served or the time is up: a loop that waits on the clock
// sleeps in the event loop instead of waking on its own.
void AwaitEvents(double atMostSeconds);
} // namespace Clock
