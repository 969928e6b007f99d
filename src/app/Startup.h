#pragma once
class QApplication;

// Start-up of the program: translations, main window, event loop.
int RunQuellmar(QApplication& app);
