#pragma once
class frmTerminal;

// The "Co&mandos" menu's diagnostics, on the window's parameter set.
void mnuSinal_Click(frmTerminal& w);
void mnuStatus_Click(frmTerminal& w);
void mnuVersionGSM_Click(frmTerminal& w);
void mnuSMS_Click(frmTerminal& w);
void mnuTrocaSimCard_Click(frmTerminal& w);
void mnuLeSimCard_Click(frmTerminal& w);
void mnuResetCPU_Click(frmTerminal& w);
void mnuReset_Click(frmTerminal& w);

// The main window back to its normal state, in front.
void BringToFront(frmTerminal& w);
