#pragma once
#include <QString>

// Where the program finds its own files and keeps the user's, following the
// XDG rules: nothing is ever placed in the current folder.
namespace Paths {
// A read-only file of the program (the defaults file, the manual): beside the
// binary when it is there, else in the data folder of the installation
// (<prefix>/share/quellmar/).  The second path is returned when neither holds it.
QString DataFile(const QString& name);

// The program's state (its error logs): $XDG_STATE_HOME/Quellmar, by default
// ~/.local/state/Quellmar.  Not created here.
QString StateFolder();
// The program's data (the unit history): $XDG_DATA_HOME/Quellmar, by default
// ~/.local/share/Quellmar.  Not created here.
QString DataFolder();

// Makes a folder of the program's own (settings, logs, resume records) with
// every level it has to make owner-only (0700), whatever the umask: they hold
// or name the unit's secrets.  True when the folder is there.
bool MakePrivateFolder(const QString& path);

// Where a file dialog starts for the start it was given: an absolute path as
// it is; a bare name, "." or nothing inside the folder of the last file chosen
// in a dialog, else ~/Documents (the desktop's documents folder), else home.
QString DialogStart(const QString& requested);
// Records the folder of a file chosen in a dialog, for the next dialog.
void RememberDialogChoice(const QString& chosen);
} // namespace Paths
