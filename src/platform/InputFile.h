#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Why a file given as input cannot be read: missing, a folder, unreadable.
// kind names what the file should be ("de firmware", "de configuração").
// On success the bytes are in bytes (at most limit of them, plus one to tell
// a larger file).
std::optional<QString> InputFileFault(const QString& path, const QString& kind,
                                      QByteArray* bytes = nullptr, qint64 limit = -1);

// Why a file cannot be written at path: its folder missing or not writable,
// or the path a folder.  Nothing is created.
std::optional<QString> OutputFileFault(const QString& path);
