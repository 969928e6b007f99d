#pragma once
#include <QString>

#include <functional>

// How a unit command ended, for whoever ran it: the main window, or a console
// that turns it into an exit status.
enum class CommandOutcome {
    Done,    // the unit acknowledged what the command asked
    NotSent, // a field check failed or the operator declined: nothing went to the unit
    Failed,  // the unit did not answer as asked, or a failure ended the command
};

// A command's outcome and the answer it showed the operator (the status
// report, the signal level, the module's identification, the SIM card).
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::Failed;
    QString text;
};

// What a command leaves to the window that runs it (menu states, a window of
// its own, the main window back in front); empty where there is no window.
using WindowStep = std::function<void()>;

inline void RunWindowStep(const WindowStep& step) {
    if (step)
        step();
}
