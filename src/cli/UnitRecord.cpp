#include "UnitRecord.h"

#include "CliOptions.h"
#include "history/HistoryKeeper.h"
#include "platform/InputFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

BatchFacts BatchFacts::Now(const QString& operatorName) {
    return {operatorName.isEmpty() ? LoginName() : operatorName, CliVersionText(),
            QSysInfo::machineHostName(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
}

// A record cut by an earlier failure (a full disk, a power cut) is closed
// with its line end, so that what is appended starts a line of its own.
std::optional<QString> UnitRecord::open(const QString& path, const BatchFacts& batch) {
    m_batch = batch;
    // A record is kept to be read again: a device or a pipe keeps nothing.
    if (const auto special = SpecialFileFault(path))
        return QStringLiteral("--results: %1").arg(*special);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("--results: %1: %2").arg(path, m_file.errorString());
    const qint64 size = m_file.size();
    if (size > 0 && m_file.seek(size - 1) && m_file.read(1) != "\n" && m_file.write("\n") != 1)
        return QStringLiteral("--results: %1: %2").arg(path, m_file.errorString());
    return std::nullopt;
}

std::optional<QString> UnitRecord::append(const UnitOutcome& outcome, const QString& command) {
    const UnitEntry& unit = outcome.unit;
    QJsonObject record{
        {QStringLiteral("row"), unit.line},
        {QStringLiteral("id"), unit.id},
        {QStringLiteral("address"), unit.address()},
        {QStringLiteral("command"), command},
        {QStringLiteral("exit"), outcome.exitCode},
        {QStringLiteral("result"), UnitResult(outcome)},
        {QStringLiteral("reason"), outcome.reason},
        {QStringLiteral("start"), outcome.start.isValid()
                                      ? outcome.start.toOffsetFromUtc(outcome.start.offsetFromUtc())
                                            .toString(Qt::ISODateWithMs)
                                      : QString()},
        {QStringLiteral("seconds"), outcome.seconds},
    };
    record.insert(QStringLiteral("operator"), m_batch.operatorName);
    record.insert(QStringLiteral("tool"), m_batch.tool);
    record.insert(QStringLiteral("machine"), m_batch.machine);
    record.insert(QStringLiteral("batch"), m_batch.batch);
    const QJsonObject facts = outcome.facts.toJson();
    for (auto it = facts.begin(); it != facts.end(); ++it)
        record.insert(it.key(), it.value());
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // A short write (the disk filling) goes on until the system says why it cannot.
    for (qint64 written = 0; written < line.size();) {
        const qint64 more = m_file.write(line.constData() + written, line.size() - written);
        if (more <= 0)
            return QStringLiteral("--results: %1: %2").arg(m_file.fileName(), m_file.errorString());
        written += more;
    }
    return std::nullopt;
}

// A record that does not exist yet holds nothing done: the first run of a
// batch names it with --skip-done too.
std::optional<QString> DoneUnits(const QString& path, QSet<QString>& done) {
    // A line is a few hundred bytes: a record of a million units fits.
    constexpr qint64 kLargestRecord = 512 * 1024 * 1024;
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QByteArray bytes;
    if (const auto fault =
            InputFileFault(path, QStringLiteral("de registro"), &bytes, kLargestRecord))
        return QStringLiteral("--skip-done: %1").arg(*fault);
    if (const std::optional<qsizetype> bad = DoneUnitsIn(bytes, done))
        return QStringLiteral("--skip-done: %1, linha %2: não é um registro").arg(path).arg(*bad);
    return std::nullopt;
}

std::optional<qsizetype> DoneUnitsIn(const QByteArray& bytes, QSet<QString>& done) {
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines.at(n).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        // A record cut off by a full disk or a power cut (then closed by the
        // next run) is no record; any other line is a fault.
        if (error.error != QJsonParseError::NoError) {
            if (n == lines.size() - 1 || line.startsWith("{\""))
                continue;
            return n + 1;
        }
        if (record.value(QStringLiteral("exit")).toInt(-1) == 0)
            done << DoneKey(record.value(QStringLiteral("address")).toString(),
                            record.value(QStringLiteral("id")).toString(),
                            record.value(QStringLiteral("command")).toString());
    }
    return std::nullopt;
}

QString DoneKey(const QString& address, const QString& id, const QString& command) {
    return address + QLatin1Char('\n') + id + QLatin1Char('\n') + command;
}
