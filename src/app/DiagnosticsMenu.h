#pragma once
#include "operations/CommandOutcome.h"

class CommandView;
class UnitParameters;
class frmTerminal;

// The signal monitor window, with command 83 on firmware that has it, else
// "AT+CSQ", until the operator presses "Ok"; the text is the last level it showed.
CommandResult MonitorSignalLevel(const UnitParameters& p, CommandView& view);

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
