#pragma once
class frmTerminal;

// "Versão do &Firmware": shows the unit's version to the operator.
void mnuVersionFirmware_Click(frmTerminal& w);
