/*
 * Opens frmIO and frmAnalog modally over frmTerminal. Each gets a callable that reads the
 * identifier from the form's parameters whenever it is called, so edits made after the window
 * opens are used.
 */
#include "IOCommands.h"

#include "app/ParameterForm.h"
#include "app/frmTerminal.h"
#include "config/UnitIdentifier.h"
#include "frmAnalog.h"
#include "frmIO.h"

void mnuIO_Click(frmTerminal& w) {
    frmIO window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
    window.exec();
}

void mnuAN_Click(frmTerminal& w) {
    frmAnalog window([&w] { return SetUnitIdFromField(FormParameters(w)); }, &w);
    window.exec();
}
