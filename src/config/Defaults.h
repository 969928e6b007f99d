#pragma once
#include <QString>

// First-start values of the settings store: what a key reads as while nothing
// has been stored under it.  The unit password and SIM PIN come from the
// defaults file installed beside the program.
QString FirstStartValue(const QString& section, const QString& key);
