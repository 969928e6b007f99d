#pragma once
class frmTerminal;

// The unit's digital inputs and outputs, and its analog input ("Co&mandos" menu).
void mnuIO_Click(frmTerminal& w);
void mnuAN_Click(frmTerminal& w);
