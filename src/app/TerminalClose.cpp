/*
 * Closes the main window in a fixed order. It asks about unsaved changes, drains and closes the
 * serial port, ends the modem session, saves, and then closes every other window. Either of the
 * first two steps can refuse the close, and it then returns false before anything is saved or
 * closed.
 */
#include "TerminalClose.h"

#include "FileCommands.h"
#include "connection/ModemLine.h"
#include "connection/frmProperties.h"
#include "frmTerminal.h"
#include "link/Report.h"
#include "operations/frmDebug.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "runner/frmCommunication.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include <QApplication>

#include <algorithm>

namespace {

// Waits, serving events, until the serial port has sent everything; asks
// after w.drainSeconds.  False when the operator chose Abort.
bool drainSerialOutput(const frmTerminal& w) {
    double start = Clock::MonotonicSeconds();
    while (w.comTerminal->outBufferCount() > 0) {
        // Waits only for the time left in the current allowance, never a negative time: with
        // drainSeconds 5 and 2 s gone, it waits up to 3 s.
        Clock::AwaitEvents(std::max(0.0, w.drainSeconds - (Clock::MonotonicSeconds() - start)));
        if (Clock::MonotonicSeconds() - start <= w.drainSeconds)
            continue;
        // Reached only once the allowance is exceeded with data still queued.
        switch (Prompts::MsgBox(QStringLiteral("Data cannot be sent"),
                                Prompts::Buttons::AbortRetryIgnore, Prompts::Icon::Question)) {
        case Prompts::Answer::Abort:
            return false;
        case Prompts::Answer::Retry:
            // Retry restarts the whole allowance from now.
            start = Clock::MonotonicSeconds();
            break;
        // Ignore, or any other answer, lets the close go on with the data unsent.
        default:
            return true;
        }
    }
    return true;
}

void closeOtherWindows(const frmTerminal& w) {
    UnloadProperties();
    w.progressBar->hide();
    w.progressBar2->hide();
    UnloadCommunicationWindow();
    UnloadDebugWindow();
    // The main window itself and hidden windows are skipped.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &w && window->isVisible())
            window->close();
    }
}

} // namespace

bool CloseTerminal(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return false;
    if (w.comTerminal->isOpen()) {
        if (!drainSerialOutput(w))
            return false;
        w.comTerminal->close();
    }
    Attempt(QStringLiteral("CloseTerminal"), ReportVariant::LogAndBox,
            [] { Modem().EndSession(); });
    SaveOnClose(w);
    closeOtherWindows(w);
    return true;
}
