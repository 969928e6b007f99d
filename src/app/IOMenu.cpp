/*
 * Opens the I/O and analog windows modally; each one gets the unit id through a callback that
 * reads the current form.
 */
#include "IOMenu.h"

#include "ParameterForm.h"
#include "config/UnitIdentifier.h"
#include "frmTerminal.h"
#include "operations/frmAnalog.h"
#include "operations/frmIO.h"

void mnuIO_Click(frmTerminal& w) {
    frmIO window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
    window.exec();
}

void mnuAN_Click(frmTerminal& w) {
    frmAnalog window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
    window.exec();
}
