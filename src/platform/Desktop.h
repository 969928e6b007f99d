#pragma once
#include <QDateTime>
#include <QString>

// What the program asks of the desktop: clipboard, help viewer, other programs.
namespace Desktop {
void ClearClipboard();
void SetClipboardText(const QString& text);
QString ClipboardText();
// Opens a document with the desktop's viewer; false when there is none or the file is missing.
bool OpenDocument(const QString& path);
// Starts a program detached, in the given working directory.
bool StartProgram(const QString& program, const QString& workingDirectory);
QString ExecutablePath();
QDateTime ExecutableModified();
} // namespace Desktop
