#pragma once
#include <QStringList>

// The last count lines of the error log across its dated files, oldest first:
// the newest file's end, and older files before it when that one is shorter.
QStringList LastLogLines(int count);
