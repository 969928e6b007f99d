#pragma once
#include <QString>

class TerminalView;
class frmTerminal;
class UnitParameters;

// "&Ler": reads the unit's parameters into the main window's fields.  The
// fields decoded before a failure stay shown.  A text the read shows only in
// part is named once after the read: written back as shown, it would change
// the unit's value.  The read is kept in the unit history.
void mnuLer_Click(frmTerminal& w);

// Keeps a read of the unit in the unit history as command ("read",
// "backup"): when ok, with the set as the form would save it.
void KeepRead(const frmTerminal& w, const TerminalView& view, const UnitParameters& unit,
              const QString& command, bool ok);
