#include "LogTail.h"

#include "ErrorLog.h"

#include "platform/InputFile.h"

namespace {

QStringList fileLines(const QString& path) {
    // A day's log is a few hundred lines; one that is not a file of ours is not read.
    constexpr qint64 kLargestLog = 64 * 1024 * 1024;
    const std::optional<QByteArray> bytes = ReadStateFile(path, kLargestLog);
    if (!bytes)
        return {};
    QString text = QString::fromUtf8(*bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList LastLogLines(int count) {
    const QList<QDate> dates = LogDates();
    QStringList lines;
    for (auto date = dates.crbegin(); date != dates.crend() && lines.size() < count; ++date)
        lines = fileLines(LogFilePath(*date)) + lines;
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}
