#pragma once
class frmTerminal;

// "&Enviar Firmware": the firmware transfer on the window's parameter set,
// with the window's file dialog state and its start window.
void mnuSendFirmware_Click(frmTerminal& w);
