#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Why a file given as input cannot be read: missing, a folder, a device or a
// socket, unreadable, or (with a limit) larger than limit bytes.  kind names
// what the file should be ("de firmware", "de configuração").  On success
// the bytes are in bytes.
//
// A pipe (a FIFO, a shell's <(…), standard input) is read without blocking
// the descriptor: one with no writer reads as empty at once; one with a
// writer is read to its end, however long the writer takes (a secret tool
// may be asking for a passphrase), unless the read interrupt fires first.
// What a pipe gave is kept for the rest of the process, so a file checked
// first and loaded after reads the same bytes both times.
std::optional<QString> InputFileFault(const QString& path, const QString& kind,
                                      QByteArray* bytes = nullptr, qint64 limit = -1);

// A descriptor that, once readable, ends every wait on a pipe (the program's
// signal pipe); -1 for none.
void SetReadInterrupt(int descriptor);

// A file of the program's own state folder (a resume record, a log): its
// bytes when it is a regular file of at most limit bytes, none otherwise.  A
// link there is not followed out of the folder.
std::optional<QByteArray> ReadStateFile(const QString& path, qint64 limit);

// Why a file cannot be written at path: its folder missing or not writable,
// the path a folder, or something that is not a file (SpecialFileFault).
// Nothing is created.
std::optional<QString> OutputFileFault(const QString& path);
// A path (links followed) that names a device, a pipe or a socket: writing
// "a file" there would replace it, or send a whole file (secrets included)
// where nobody keeps it.  None for a regular file or nothing at all.
std::optional<QString> SpecialFileFault(const QString& path);
