#include "UnitLock.h"

#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The locks this process holds, by key.
QHash<QString, std::weak_ptr<UnitLock>>& held() {
    static QHash<QString, std::weak_ptr<UnitLock>> locks;
    return locks;
}

// A folder others cannot enter or plant links in: the user's own, 0700.
bool privateFolder(const QString& path) {
    if (!Paths::MakePrivateFolder(path))
        return false;
    struct stat node {};
    return ::lstat(QFile::encodeName(path).constData(), &node) == 0 && S_ISDIR(node.st_mode) &&
           node.st_uid == ::geteuid() && (node.st_mode & 077) == 0;
}

QString lockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime + QStringLiteral("/quellmar");
    return QDir::tempPath() + QStringLiteral("/quellmar-%1").arg(::geteuid());
}

// The holder wrote its process id into the file when it took the lock.
long holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

UnitLock::Taken UnitLock::Take(const QString& key) {
    if (const std::shared_ptr<UnitLock> mine = held().value(key).lock())
        return {mine, 0, {}};
    const QString folder = lockFolder();
    if (!privateFolder(folder))
        return {nullptr, 0, QStringLiteral("a pasta %1 não pode ser usada").arg(folder)};
    const QString path = FilePath(key);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return {nullptr, 0,
                QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const long holder = holderOf(fd);
        ::close(fd);
        return {nullptr, holder, {}};
    }
    const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), pid.size(), 0);
    std::shared_ptr<UnitLock> lock(new UnitLock(key, fd));
    held().insert(key, lock);
    return {lock, 0, {}};
}

// Named by a digest: no host name or device path shapes the path.
QString UnitLock::FilePath(const QString& key) {
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

UnitLock::~UnitLock() {
    held().remove(m_key);
    // Closing the only descriptor of the open file frees the lock.
    ::close(m_fd);
}
