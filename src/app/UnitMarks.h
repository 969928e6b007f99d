#pragma once
class frmTerminal;

// A field whose value differs from what the last read found in the unit is
// marked (a tinted background), the unit's value in its tooltip (a secret
// masked).  Nothing is marked before a read.
void MarkDifferencesFromUnit(frmTerminal& w);
// Marks again whenever a field changes, by the operator or by a load.
void ConnectUnitMarks(frmTerminal& w);
