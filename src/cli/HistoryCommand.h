#pragma once
#include <QStringList>

// "quellmar-cli history …": what the unit history holds, read without any
// unit or password.  True when arguments ask for it (its first word).
bool IsHistoryCommand(const QStringList& arguments);
// Runs it and gives the exit code: 0, 1 when diff finds differences, 2 for
// bad usage or an event the history does not hold.
int RunHistoryCommand(const QStringList& arguments);
