#pragma once
class frmTerminal;

// The menu bar of the main window, every item under its own name.
void BuildMenuBar(frmTerminal& w);
