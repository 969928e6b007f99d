#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Saves a whole file: afterwards it holds exactly bytes, or, on any failure
// (a full disk, a folder that cannot be written), it is as it was before and
// the reason is returned for the caller to tell with the path.  The bytes go
// to a file beside the target and take its place only once all of them were
// written; each write and that last step are checked.  ownerOnly: the file
// holds secrets.
std::optional<QString> SaveWholeFile(const QString& path, const QByteArray& bytes,
                                     bool ownerOnly = false);

// The same for a file of the program's own state folder, owner-only: a link
// found there is refused, never followed out of the folder.
std::optional<QString> SaveStateFile(const QString& path, const QByteArray& bytes);
// Adds bytes at the end of a state file (a log), making it owner-only when
// new; a link or anything but a regular file there is left alone.
bool AppendToStateFile(const QString& path, const QByteArray& bytes);
