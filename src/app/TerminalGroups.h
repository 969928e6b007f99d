#pragma once
class QWidget;
class frmTerminal;

// The titled groups of the unit parameter set, with their group write buttons.
QWidget* BuildParameterGroups(frmTerminal& w);
