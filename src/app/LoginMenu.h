#pragma once
class frmTerminal;

// The "Co&mandos" menu's login and run control, on the window's parameter set.
void mnuLogin_Click(frmTerminal& w);
void mnuLogout_Click(frmTerminal& w);
void mnuExecutar_Click(frmTerminal& w);
void mnuParar_Click(frmTerminal& w);
void mnuDepurar_Click(frmTerminal& w);
void mnuCancel_Click(frmTerminal& w);
