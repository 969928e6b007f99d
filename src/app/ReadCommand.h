#pragma once
class frmTerminal;

// "&Ler": reads the unit's parameters into the main window's fields.  The
// fields decoded before a failure stay shown.  A text the read shows only in
// part is named once after the read: written back as shown, it would change
// the unit's value.
void mnuLer_Click(frmTerminal& w);
