#pragma once

// Timed waits that keep the interface alive: both pump pending events and
// measure time on a monotonic clock, so they behave across midnight.

// Returns after more than the given number of seconds.
void Wait(double seconds);

// What the main window's wait watches: the cancel flag ("&Cancelar") and the
// time data last arrived on the main window's ports (0 when none; monotonic seconds).
struct UnitWaitState {
    bool cancel = false;
    double lastArrival = 0.0;
};

// The main window's wait: also returns at once when the cancel flag is set,
// and 0.5 s after the last arrival when data arrived during the wait.
void Wait(double seconds, UnitWaitState& state);
