#include "LogTail.h"

#include "ErrorLog.h"

#include <QFile>

namespace {

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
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
