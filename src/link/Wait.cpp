/*
 * Each wait loops on AwaitEvents with the time still left, recomputed from the monotonic clock on
 * every pass, so an early wake-up by an event only loops again.
 */
#include "Wait.h"

#include "platform/Clock.h"

#include <algorithm>

void Wait(double seconds) {
    const double start = Clock::MonotonicSeconds();
    // The loop uses <=, so it runs until the elapsed time passes the limit; Wait(0) still pumps
    // events once.
    for (double elapsed = 0.0; elapsed <= seconds; elapsed = Clock::MonotonicSeconds() - start)
        Clock::AwaitEvents(seconds - elapsed);
}

void Wait(double seconds, UnitWaitState& state) {
    constexpr double kQuietAfterArrival = 0.5;
    const double start = Clock::MonotonicSeconds();
    // Example: a 3 s wait with data at 1.0 s sees a left of at most 0.5 − (now − 1.0), so it
    // returns just after 1.5 s.
    state.lastArrival = 0.0;
    while (!state.cancel) {
        const double now = Clock::MonotonicSeconds();
        double left = seconds - (now - start);
        if (state.lastArrival != 0.0)
            left = std::min(left, kQuietAfterArrival - (now - state.lastArrival));
        if (left < 0.0)
            return;
        Clock::AwaitEvents(left);
    }
}
