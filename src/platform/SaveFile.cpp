#include "SaveFile.h"

#include "InputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<QString> SaveStateFile(const QString& path, const QByteArray& bytes) {
    // Saving through a link would write wherever it points (a saved file
    // follows links to their target).
    if (QFileInfo(path).isSymLink())
        return QStringLiteral("%1 é um atalho: não é seguido para fora da pasta do programa.")
            .arg(path);
    return SaveWholeFile(path, bytes, true);
}

bool AppendToStateFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    for (qsizetype written = 0; whole && written < bytes.size();) {
        const ssize_t more = ::write(fd, bytes.constData() + written,
                                     static_cast<std::size_t>(bytes.size() - written));
        if (more < 0 && errno == EINTR)
            continue;
        whole = more > 0;
        written += more;
    }
    ::close(fd);
    return whole;
}
