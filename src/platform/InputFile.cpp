/*
 * Checks and reads input files and the program's state files with POSIX calls, and judges output
 * paths without creating anything. readInto finds the node's type with stat, refuses folders,
 * devices and sockets, opens the file without blocking, checks the type again with fstat and reads
 * through readAll. readAll waits on an empty pipe with poll, next to the descriptor given to
 * SetReadInterrupt. Bytes read from a pipe are kept by path for the rest of the process, and
 * InputFileFault returns them on later calls instead of reading again.
 */
#include "InputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Descriptor watched beside every waited-on pipe; with -1, poll watches the pipe alone.
int g_interrupt = -1;

// What each pipe gave, by the path it was named by: a pipe reads only once.
QHash<QString, QByteArray>& pipeBytes() {
    // Built on first use and shared by every call; entries are never removed.
    static QHash<QString, QByteArray> read;
    return read;
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes its descriptor on leaving scope, so each early return in readInto and ReadStateFile
// closes the file; a negative descriptor from a failed open is never closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

enum class Read { Whole, Interrupted, Failed };

// Reads to the end, or one byte past limit.  An empty pipe is waited on with
// the interrupt heard; a pipe with no writer (never one, or gone) ends at once.
Read readAll(int fd, qint64 limit, QByteArray& out) {
    char chunk[65536];
    for (;;) {
        // With O_NONBLOCK, an empty pipe that has a writer gives -1 with EAGAIN instead of
        // blocking; one with no writer gives 0 and ends as Whole.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            out.append(chunk, got);
            // Stops after the first chunk that passes limit, so out may hold up to one chunk more:
            // with limit 100, a 200-byte file reads whole and callers see 200 > 100. A negative
            // limit reads to the end.
            if (limit >= 0 && out.size() > limit)
                return Read::Whole;
            continue;
        }
        if (got == 0)
            return Read::Whole;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Read::Failed;
        pollfd watched[2] = {{fd, POLLIN, 0}, {g_interrupt, POLLIN, 0}};
        // Waits with no timeout until the pipe has data or hangs up, or the interrupt becomes
        // readable; an EINTR just loops back to read.
        if (::poll(watched, g_interrupt >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
            return Read::Failed;
        // Any event on the interrupt ends the read, even when the pipe has data too.
        if (g_interrupt >= 0 && watched[1].revents != 0)
            return Read::Interrupted;
    }
}

// The kind of node path names (links followed), or none when it is missing.
std::optional<mode_t> nodeKind(const QString& path) {
    struct stat node {};
    if (::stat(QFile::encodeName(path).constData(), &node) != 0)
        return std::nullopt;
    return node.st_mode & S_IFMT;
}

std::optional<QString> readInto(const QString& path, const QString& kind, QByteArray& read,
                                qint64 limit) {
    const auto unreadable = [&path](const QString& reason) {
        return QStringLiteral("O arquivo %1 não pode ser lido: %2").arg(path, reason);
    };
    const std::optional<mode_t> node = nodeKind(path);
    // errno still holds the error of stat, since nodeKind returns right after it fails.
    if (!node)
        return errno == ENOENT ? QStringLiteral("O arquivo %1 não existe.").arg(path)
                               : unreadable(systemReason());
    if (*node == S_IFDIR)
        return QStringLiteral("%1 é uma pasta, não um arquivo %2.").arg(path, kind);
    // A device never ends (/dev/zero), waits for ever (a terminal) or acts
    // when opened (a modem): it is not even opened.
    if (*node != S_IFREG && *node != S_IFIFO)
        return QStringLiteral("%1 não é um arquivo %2: é um dispositivo ou um soquete.")
            .arg(path, kind);
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer and lets readAll poll instead.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (file.fd() < 0 || ::fstat(file.fd(), &opened) != 0)
        return unreadable(systemReason());
    // Swapped between the look and the open: taken for what it is now.
    if ((opened.st_mode & S_IFMT) != *node)
        return unreadable(QStringLiteral("o arquivo mudou enquanto era aberto"));
    switch (readAll(file.fd(), limit, read)) {
    case Read::Whole:
        break;
    case Read::Interrupted:
        return QStringLiteral("A leitura de %1 foi interrompida.").arg(path);
    case Read::Failed:
        return unreadable(systemReason());
    }
    if (limit >= 0 && read.size() > limit)
        return QStringLiteral("O arquivo %1 passa de %2 bytes: não é um arquivo %3.")
            .arg(path)
            .arg(limit)
            .arg(kind);
    // Kept only after a full read within the limit; a failed, interrupted or oversized pipe read
    // leaves no entry.
    if (*node == S_IFIFO)
        pipeBytes().insert(path, read);
    return std::nullopt;
}

} // namespace

std::optional<QString> InputFileFault(const QString& path, const QString& kind, QByteArray* bytes,
                                      qint64 limit) {
    QByteArray read;
    // A path read before as a pipe gives its kept bytes without touching the file system, whatever
    // kind and limit are passed now.
    if (const auto kept = pipeBytes().constFind(path); kept != pipeBytes().cend())
        read = *kept;
    else if (auto fault = readInto(path, kind, read, limit))
        return fault;
    if (bytes)
        *bytes = read;
    return std::nullopt;
}

void SetReadInterrupt(int descriptor) {
    g_interrupt = descriptor;
}

std::optional<QByteArray> ReadStateFile(const QString& path, qint64 limit) {
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    // O_NOFOLLOW fails the open when the last part of the path is a link; anything but a regular
    // file, a FIFO included, gives no value.
    if (file.fd() < 0 || ::fstat(file.fd(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return std::nullopt;
    QByteArray read;
    if (readAll(file.fd(), limit, read) != Read::Whole || read.size() > limit)
        return std::nullopt;
    return read;
}

std::optional<QString> SpecialFileFault(const QString& path) {
    const QFileInfo info(path);
    // A missing path, a regular file and a folder are not special; QFileInfo follows links, so a
    // link to a device is caught.
    if (!info.exists() || info.isFile() || info.isDir())
        return std::nullopt;
    return QStringLiteral("%1 não é um arquivo comum (um dispositivo, uma fila ou um soquete): "
                          "nada é gravado nele.")
        .arg(path);
}

std::optional<QString> OutputFileFault(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 é uma pasta, não um arquivo.").arg(path);
    if (const auto special = SpecialFileFault(path))
        return special;
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("A pasta %1 não existe.").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("A pasta %1 não pode ser gravada.").arg(folder.filePath());
    return std::nullopt;
}
