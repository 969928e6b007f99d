#pragma once
class frmTerminal;

// Closing the main window: asks while the parameter set has unsaved changes,
// waits for unsent serial data (the operator may
// refuse the close there), stores the settings and the file to load next
// time, and closes the other windows.  False when the close is refused.
bool CloseTerminal(frmTerminal& w);
