#include "FirmwareResume.h"

#include "FirmwareImage.h"
#include "link/ErrorLog.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QtEndian>

namespace {

// Acknowledged blocks reach the disk at most this often while the blocks go out.
constexpr qint64 kWriteIntervalMs = 1000;
// A record is a few short lines; anything larger is not one.
constexpr qint64 kLargestRecord = 4096;

QString RecordFolder() {
    return Paths::StateFolder() + QStringLiteral("/resume");
}

// The record's fields in the order written; its last line checks them.
constexpr const char* kFields[] = {"line", "unit", "image", "block", "count", "written"};

// The fields as the record's lines hold them.  Joined, not formatted: a host
// name may hold a '%'.
QByteArray FieldsText(const QMap<QString, QString>& fields) {
    QByteArray text;
    for (const char* name : kFields)
        text += QByteArray(name) + '=' + fields.value(QLatin1String(name)).toUtf8() + '\n';
    return text;
}

// A digest of the fields as written, so that a record edited or damaged by
// hand (another block, the lines of another record) is not believed.
QByteArray FieldsCheck(const QMap<QString, QString>& fields) {
    return QCryptographicHash::hash(FieldsText(fields), QCryptographicHash::Sha256).toHex();
}

QByteArray LittleEndian32(std::int32_t value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(static_cast<quint32>(value), bytes.data());
    return bytes;
}

// The record's lines as key and value.
QMap<QString, QString> RecordFields(const QString& path) {
    QMap<QString, QString> fields;
    const std::optional<QByteArray> bytes = ReadStateFile(path, kLargestRecord);
    if (!bytes)
        return fields;
    for (const QByteArray& line : bytes->split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(QString::fromUtf8(line.left(equals)),
                          QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return fields;
}

} // namespace

FirmwareResume::FirmwareResume(const QString& lineAddress, std::int16_t unitId,
                               const QByteArray& imageDigest, int blockCount)
    : m_line(lineAddress), m_unitId(unitId), m_digest(QString::fromLatin1(imageDigest.toHex())),
      m_count(blockCount) {
    // The file is named by a digest of what identifies the transfer, so that
    // no host name or device path ever shapes the path.
    const QByteArray key =
        (m_line + QLatin1Char('\n') + QString::number(m_unitId) + QLatin1Char('\n') + m_digest)
            .toUtf8();
    m_path = RecordFolder() + QLatin1Char('/') +
             QString::fromLatin1(
                 QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
             QStringLiteral(".txt");
}

// The record counts only when it holds together and everything that
// identifies the transfer matches.
std::optional<FirmwareResume::Record> FirmwareResume::Remembered() const {
    const QMap<QString, QString> f = RecordFields(m_path);
    if (!f.isEmpty() && f.value(QStringLiteral("check")).toLatin1() != FieldsCheck(f)) {
        LogError(QStringLiteral("FirmwareResume: %1: o registro não confere; a imagem vai inteira")
                     .arg(m_path));
        return std::nullopt;
    }
    if (f.value(QStringLiteral("line")) != m_line ||
        f.value(QStringLiteral("unit")) != QString::number(m_unitId) ||
        f.value(QStringLiteral("image")) != m_digest ||
        f.value(QStringLiteral("count")) != QString::number(m_count))
        return std::nullopt;
    bool ok = false;
    Record record;
    record.block = f.value(QStringLiteral("block")).toInt(&ok);
    record.count = m_count;
    record.written = QDateTime::fromString(f.value(QStringLiteral("written")), Qt::ISODate);
    if (!ok || record.block <= 0 || record.block >= m_count)
        return std::nullopt;
    return record;
}

void FirmwareResume::Acknowledged(int block) {
    m_pending = block;
    if (!m_lastWrite.isValid() || m_lastWrite.elapsed() >= kWriteIntervalMs)
        Write();
}

void FirmwareResume::Flush() {
    if (m_pending > 0)
        Write();
}

void FirmwareResume::Forget() {
    m_pending = 0;
    QFile::remove(m_path);
}

// A record that cannot be written costs the resume, never the transfer.
void FirmwareResume::Write() {
    const int block = m_pending;
    m_pending = 0;
    m_lastWrite.start();
    const QMap<QString, QString> fields{
        {QStringLiteral("line"), m_line},
        {QStringLiteral("unit"), QString::number(m_unitId)},
        {QStringLiteral("image"), m_digest},
        {QStringLiteral("block"), QString::number(block)},
        {QStringLiteral("count"), QString::number(m_count)},
        {QStringLiteral("written"), QDateTime::currentDateTime().toString(Qt::ISODate)},
    };
    const QByteArray text = FieldsText(fields) + "check=" + FieldsCheck(fields) + '\n';
    Paths::MakePrivateFolder(RecordFolder());
    if (const auto reason = SaveStateFile(m_path, text))
        LogError(QStringLiteral("FirmwareResume: %1: %2").arg(m_path, *reason));
}

QByteArray ImageDigest(const QList<ImageBlock>& blocks, std::int32_t endAddress,
                       std::int32_t checksum) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ImageBlock& block : blocks) {
        hash.addData(LittleEndian32(block.address));
        hash.addData(LittleEndian32(static_cast<std::int32_t>(block.data.size())));
        hash.addData(block.data);
    }
    hash.addData(LittleEndian32(endAddress));
    hash.addData(LittleEndian32(checksum));
    return hash.result();
}

QString ResumeQuestion(const FirmwareResume::Record& record) {
    const QString when =
        record.written.isValid()
            ? QStringLiteral(" (%1)").arg(record.written.toString(QStringLiteral("dd/MM HH:mm")))
            : QString();
    return QStringLiteral("A transferência anterior parou no bloco %1 de %2%3. Continuar a "
                          "partir dele?")
        .arg(record.block + 1)
        .arg(record.count)
        .arg(when);
}
