#pragma once
class QString;
class frmTerminal;

// Which menu items and toolbar buttons a technician can use: the logged-out
// state (start-up, Logout, after the connection dialog) and the logged-in
// state (a successful Login).  Items not listed are never disabled.
void ApplyLoggedOutState(frmTerminal& w);
void ApplyLoggedInState(frmTerminal& w);
// Whether the window is in the logged-in state.
bool LoggedIn(const frmTerminal& w);

// The progress bar and the status text of a running command.
void ShowProgress(frmTerminal& w, int value, const QString& status);
QString StatusText(const frmTerminal& w);
// How every main-window command ends: progress 0, no status text, the cancel
// flag cleared and toolbar button 17 ("Cancel") disabled.
void EndCommand(frmTerminal& w);
