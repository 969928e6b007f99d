#pragma once
class frmTerminal;

// The parameter set and the connection settings in the settings store:
// section "Properties" first, then "Fieldbeacon", each key on its own.  A key
// whose value cannot be applied or stored is reported and the next key follows.
void LoadSettings(frmTerminal& w);
void SaveSettings(frmTerminal& w);

// Start-up: the file recorded under "File" (when there is one), then the store.
void LoadStartupFile(frmTerminal& w);
// Records the current file name as the file to load at the next start-up.
// Throws Failure when the store cannot be written.
void SaveStartupFile(const frmTerminal& w);

// "Porta Serial": store what is shown, edit the connection settings, take
// over what they stored, and start again logged out.
void mnuProperties_Click(frmTerminal& w);
