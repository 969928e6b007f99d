#pragma once
#include <QString>

class frmTerminal;

// The diagnostics commands of the "Co&mandos" menu: signal level, status
// report with its counter reset, radio module information, active SIM card
// and the switch to the other one, a test SMS and the two resets.
void mnuSinal_Click(frmTerminal& w);
void mnuStatus_Click(frmTerminal& w);
void mnuVersionGSM_Click(frmTerminal& w);
void mnuSMS_Click(frmTerminal& w);
void mnuTrocaSimCard_Click(frmTerminal& w);
void mnuLeSimCard_Click(frmTerminal& w);
void mnuResetCPU_Click(frmTerminal& w);
void mnuReset_Click(frmTerminal& w);

// The settings key naming the device programmer tool the resets start.
inline const QString kProgrammerSection = QStringLiteral("Tools");
inline const QString kProgrammerKey = QStringLiteral("Programmer");
