/*
 * Builds each test's window, simulated unit and prompt script in that order, and tears them down
 * in reverse, waiting for both progress bars to stop.
 */
#include "TerminalSession.h"

#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

void TerminalSession::open(void (*state)(frmTerminal&)) {
    w = std::make_unique<frmTerminal>();
    if (state)
        state(*w);
    unit = std::make_unique<SimulatorFixture>();
    prompts = std::make_unique<Prompts::Script>();
}

bool TerminalSession::close() {
    prompts.reset();
    unit.reset();
    // With no window there is nothing to wait for, so close reports true.
    const bool ended = !w || WaitUntil([this] {
        return !w->progressBar->running() && !w->progressBar2->running();
    });
    w.reset();
    return ended;
}
