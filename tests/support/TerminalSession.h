#pragma once
#include "app/frmTerminal.h"
#include "platform/Prompts.h"
#include "support/SimulatorFixture.h"

#include <memory>

// What an end-to-end test of the main window's commands works with: the
// window, the simulated unit and the scripted prompts, made in that order for
// each test function and ended in reverse.
//
//   class tst_X : public QObject, private TerminalSession { ...
//       void init() { open(ApplyLoggedInState); }
//       void cleanup() { QVERIFY(close()); }
class TerminalSession {
protected:
    std::unique_ptr<frmTerminal> w;
    std::unique_ptr<SimulatorFixture> unit;
    std::unique_ptr<Prompts::Script> prompts;

    // state puts the new window in the state the test starts from (none: as created).
    void open(void (*state)(frmTerminal&) = nullptr);
    // Ends the session; false when a bulk read was still under way a while later.
    bool close();
};
