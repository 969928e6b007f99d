#include "InputFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A pipe (a FIFO, or a shell's <(…)): read like a file.
bool IsPipe(const QString& path) {
    struct stat node {};
    return ::stat(QFile::encodeName(path).constData(), &node) == 0 && S_ISFIFO(node.st_mode);
}

} // namespace

std::optional<QString> InputFileFault(const QString& path, const QString& kind, QByteArray* bytes,
                                      qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("O arquivo %1 não existe.").arg(path);
    if (info.isDir())
        return QStringLiteral("%1 é uma pasta, não um arquivo %2.").arg(path, kind);
    // A device never ends (/dev/zero) or waits for ever (a terminal).
    if (const auto special = SpecialFileFault(path); special && !IsPipe(path))
        return QStringLiteral("%1 não é um arquivo %2: é um dispositivo ou um soquete.")
            .arg(path, kind);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo %1 não pode ser lido: %2").arg(path, file.errorString());
    const QByteArray read = limit < 0 ? file.readAll() : file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("O arquivo %1 não pode ser lido: %2").arg(path, file.errorString());
    if (limit >= 0 && read.size() > limit)
        return QStringLiteral("O arquivo %1 passa de %2 bytes: não é um arquivo %3.")
            .arg(path)
            .arg(limit)
            .arg(kind);
    if (bytes)
        *bytes = read;
    return std::nullopt;
}

std::optional<QString> SpecialFileFault(const QString& path) {
    const QFileInfo info(path);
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
