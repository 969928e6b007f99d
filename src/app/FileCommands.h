#pragma once
#include <QString>

class frmTerminal;

// The main window's file commands and its side of the settings store: each
// reads what the window shows into a value, runs the window-free core on it
// and shows the result.

// LoadSettings on what the window shows; the serial-port object then hands
// received data over as bytes.
void LoadWindowSettings(frmTerminal& w);
void SaveWindowSettings(const frmTerminal& w);

// Makes RetiraExtensao(fileName) the current file name.
void SetCurrentFile(frmTerminal& w, const QString& fileName);

// While the parameter set has unsaved changes, asks whether to go on anyway.
bool ConfirmDiscardUnsaved(const frmTerminal& w);

// Start-up: the file recorded under "File" (when there is one), then the store.
void LoadStartupFile(frmTerminal& w);
// Close: the store, then the current file name as the file for the next start-up.
void SaveOnClose(const frmTerminal& w);

// "&Novo", "&Abrir", "&Salvar".
void mnuNew_Click(frmTerminal& w);
void mnuOpen_Click(frmTerminal& w);
void mnuSave_Click(frmTerminal& w);

// "Porta Serial": store what is shown, edit the connection settings, take
// over what they stored, and start again logged out.
void mnuProperties_Click(frmTerminal& w);
