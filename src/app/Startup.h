#pragma once
class QApplication;
class frmTerminal;

// The start-up of the main window before it is first shown: splash, window
// placed and in the logged-out state, last file and stored values loaded.
void StartMainWindow(frmTerminal& w);

// Sizes the main window to its contents as far as the screen it opens on
// allows (its groups scroll beyond that) and centres it there.
void FitOnScreen(frmTerminal& w);

// The whole program: translations, main window, event loop.
int RunQuellmar(QApplication& app);
