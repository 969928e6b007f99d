#pragma once
class QApplication;
class frmTerminal;

// The start-up of the main window before it is first shown: splash, window
// placed and in the logged-out state, last file and stored values loaded.
void StartMainWindow(frmTerminal& w);

// The whole program: translations, main window, event loop.
int RunQuellmar(QApplication& app);
