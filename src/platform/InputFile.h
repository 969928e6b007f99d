#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Why a file given as input cannot be read: missing, a folder, a device or a
// socket, unreadable, or (with a limit) larger than limit bytes.  kind names
// what the file should be ("de firmware", "de configuração").  On success
// the bytes are in bytes.
std::optional<QString> InputFileFault(const QString& path, const QString& kind,
                                      QByteArray* bytes = nullptr, qint64 limit = -1);

// Why a file cannot be written at path: its folder missing or not writable,
// the path a folder, or something that is not a file (SpecialFileFault).
// Nothing is created.
std::optional<QString> OutputFileFault(const QString& path);
// A path (links followed) that names a device, a pipe or a socket: writing
// "a file" there would replace it, or send a whole file (secrets included)
// where nobody keeps it.  None for a regular file or nothing at all.
std::optional<QString> SpecialFileFault(const QString& path);
