/*
 * Thin wrappers that pass clipboard, file-manager, program-launch and executable-path requests to
 * Qt's clipboard, desktop-services, process and file-info classes, keeping no state of their own.
 */
#include "Desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace Desktop {

void ClearClipboard() {
    QGuiApplication::clipboard()->clear();
}

void SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

bool OpenFolder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool StartProgram(const QString& program, const QString& workingDirectory) {
    // A relative program path is taken from the working directory, so both are made explicit.
    const QString dir = QDir(workingDirectory).absolutePath();
    // An absolute program path is kept as it is; a relative one is joined to dir, so "tool" with
    // working directory "/opt/x" becomes "/opt/x/tool".
    const QString absolute = QDir(dir).absoluteFilePath(program);
    // No arguments are passed; false when the process could not be started.
    return QProcess::startDetached(absolute, {}, dir);
}

QString ExecutablePath() {
    return QCoreApplication::applicationFilePath();
}

QDateTime ExecutableModified() {
    return QFileInfo(ExecutablePath()).lastModified();
}

} // namespace Desktop
