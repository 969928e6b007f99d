#include "SaveFile.h"

#include "InputFile.h"

#include <QFile>
#include <QSaveFile>

std::optional<QString> SaveWholeFile(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    // The commit renames over the target: only a file, or nothing, is replaced.
    if (const auto special = SpecialFileFault(path))
        return special;
    // Unbuffered, so that a short write shows in its count instead of
    // surfacing only inside the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        (ownerOnly && !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) ||
        file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
