#pragma once
class frmTerminal;

// Connects each menu item to its command.  A command is a function of its
// subsystem taking the main window (void mnuGravar_Click(frmTerminal&)); add
// a row to the table in TerminalCommands.cpp to wire a new one.  Toolbar
// buttons run the command of their menu item.
void ConnectCommands(frmTerminal& w);
