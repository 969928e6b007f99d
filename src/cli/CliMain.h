#pragma once
class QCoreApplication;

// The whole command-line program: arguments, one unit or a list of units,
// the exit code.
int RunQuellmarCli(QCoreApplication& app);
