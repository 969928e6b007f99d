/*
 * Finds where the program reads its installed files and keeps its own, and where file dialogs
 * open. The XDG folders come from environment variables, falling back to the standard folders
 * under home. DialogStart and RememberDialogChoice share one remembered folder for the whole run.
 */
#include "Paths.h"

#include "installdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Paths {

namespace {
// The folder of the last file chosen in a dialog during this run.
QString g_lastDialogFolder;

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Home when the documents folder the desktop reports does not exist.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A relative base is invalid and ignored, as the XDG rules say.
QString xdgFolder(const char* variable, const QString& fallback) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + fallback;
    // With XDG_STATE_HOME unset and home /home/u, this gives /home/u/.local/state/Quellmar.
    return QDir::cleanPath(base + QStringLiteral("/Quellmar"));
}

} // namespace

QString DataFile(const QString& name) {
    const QDir binary(QCoreApplication::applicationDirPath());
    const QString beside = binary.filePath(name);
    // A copy beside the binary is taken over the installed one.
    if (QFileInfo::exists(beside))
        return beside;
    const QString data = QString::fromUtf8(installdirs::DataFromBinary);
    // The installation path is joined to the binary's folder unless it is absolute; cleanPath
    // folds its ".." parts.
    return QDir::cleanPath(binary.filePath(data + QLatin1Char('/') + name));
}

QString StateFolder() {
    return xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString DataFolder() {
    return xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

bool MakePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // Climbs until an existing folder; reaching a path that is its own parent (the root) without
    // one fails.
    if (parent == clean || !MakePrivateFolder(parent))
        return false;
    // Made with its mode, not changed after: no moment where others may enter.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

QString DialogStart(const QString& requested) {
    if (QDir::isAbsolutePath(requested))
        return requested;
    const QDir folder(g_lastDialogFolder.isEmpty() ? documentsFolder() : g_lastDialogFolder);
    if (requested.isEmpty() || requested == QStringLiteral("."))
        return folder.path();
    return folder.filePath(requested);
}

void RememberDialogChoice(const QString& chosen) {
    if (!chosen.isEmpty())
        g_lastDialogFolder = QFileInfo(chosen).absolutePath();
}

} // namespace Paths
