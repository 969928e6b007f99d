#pragma once
#include <QDateTime>
#include <QString>

// What the program asks of the desktop: clipboard, file manager, other programs.
namespace Desktop {
void ClearClipboard();
void SetClipboardText(const QString& text);
QString ClipboardText();
// Shows a folder in the desktop's file manager; false when there is none.
bool OpenFolder(const QString& path);
// Starts a program detached, in the given working directory.
bool StartProgram(const QString& program, const QString& workingDirectory);
QString ExecutablePath();
QDateTime ExecutableModified();
} // namespace Desktop
