#pragma once
class frmTerminal;

// "&Gravar": writes the whole unit parameter set into the unit.
void mnuGravar_Click(frmTerminal& w);

// The group writes: server addresses and ports, identifier, SIM card 1
// profile, SIM card 2 profile, the unit's serial port.
void Command1_Click(frmTerminal& w);
void Command2_Click(frmTerminal& w);
void Command3_Click(frmTerminal& w);
void Command4_Click(frmTerminal& w);
void Command5_Click(frmTerminal& w);

// Connects the five group-write buttons to their writes.
void ConnectGroupWrites(frmTerminal& w);
