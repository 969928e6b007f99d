#include "Wait.h"

#include "platform/Clock.h"

void Wait(double seconds) {
    const double start = Clock::MonotonicSeconds();
    double elapsed = 0.0;
    while (elapsed <= seconds) {
        Clock::PumpEventsAndRest();
        elapsed = Clock::MonotonicSeconds() - start;
    }
}

void Wait(double seconds, UnitWaitState& state) {
    constexpr double kQuietAfterArrival = 0.5;
    const double start = Clock::MonotonicSeconds();
    state.lastArrival = 0.0;
    double elapsed = 0.0;
    while (!state.cancel && elapsed <= seconds) {
        Clock::PumpEventsAndRest();
        const double now = Clock::MonotonicSeconds();
        elapsed = now - start;
        if (state.lastArrival != 0.0 && now - state.lastArrival > kQuietAfterArrival)
            elapsed = seconds + 1.0;
    }
}
