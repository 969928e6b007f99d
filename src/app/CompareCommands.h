#pragma once
#include "unit/UnitParameters.h"

#include <optional>

class frmTerminal;

// "&Comparar com a unidade": reads the unit into a second parameter set and
// shows where it differs from the main window.  The window's fields stay as
// they are; a failed read shows what the read shows and no comparison.
void mnuComparar_Click(frmTerminal& w);

// Before "&Gravar", when "Comparar antes de gravar" is ticked: shows the
// comparison of p with the unit and asks.  When the write may go ahead, the
// unit's set as the comparison read it (the write's backup); else none.
std::optional<UnitParameters> ConfirmWriteAfterComparison(frmTerminal& w, const UnitParameters& p);

// "Comparar antes de gravar" and "Verificar após gravar": ticked as the
// settings say, and saved whenever the operator toggles them.
void ConnectWriteSafeguards(frmTerminal& w);
