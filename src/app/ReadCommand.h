#pragma once
class frmTerminal;

// "&Ler": reads the unit's parameters into the main window's fields.  The
// fields decoded before a failure stay shown.
void mnuLer_Click(frmTerminal& w);
