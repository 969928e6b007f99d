#include "TerminalSession.h"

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
    w.reset();
    return WaitUntil([] { return !ProgressBar2().running(); });
}
