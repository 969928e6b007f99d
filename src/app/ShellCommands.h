#pragma once
class frmTerminal;

// "Sai&r": asks while the parameter set has unsaved changes, then closes the
// main window (whose close may still be refused).
void mnuExit_Click(frmTerminal& w);
// "&Conteúdo": the manual installed with the program, in its own viewer.
void mnContent_Click(frmTerminal& w);
// "Pasta de &Registros": the folder of the error logs, in the desktop's file manager.
void mnuLogFolder_Click(frmTerminal& w);
// "&Sobre": the About window, modal.
void mnuSobre_Click(frmTerminal& w);
