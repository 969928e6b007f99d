#pragma once
#include <QString>

// Where the program finds its own files, wherever it was installed or built.
namespace Paths {
// A read-only file of the program (the defaults file, the manual): beside the
// binary when it is there, else in the data folder of the installation
// (<prefix>/share/quellmar/).  The second path is returned when neither holds it.
QString DataFile(const QString& name);
} // namespace Paths
