#pragma once
#include <array>

class QLineEdit;
class frmTerminal;

// The 21 text fields of the unit parameter set, in the order the window shows them.
std::array<QLineEdit*, 21> ParameterTextFields(const frmTerminal& w);

// Wires the rules the window keeps by itself:
// - the duty-cycle times and their labels are enabled exactly while
//   "Habilita Duty Cicle" is ticked;
// - a change of "2 Stop Bits" selects parity "None"; a parity change to
//   anything but "None" unticks "2 Stop Bits"; a change made by one of these
//   two rules does not set off the other;
// - the key field stays disabled;
// - each text field selects its whole content when it receives the focus;
// - any edit of the parameter set raises the unsaved-changes flag.
void ConnectParameterWindowRules(frmTerminal& w);
