#include "ConfigFile.h"

#include "platform/SaveFile.h"

#include "ParameterFields.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

const QString kExtension = QStringLiteral(".k57");
// 29 short lines: anything larger, or holding a NUL byte, is some other file.
constexpr qint64 kLargestConfigFile = 64 * 1024;

// Lines written as a number carry one space before and one after the digits.
QString spacedNumber(const QString& digits) {
    return QLatin1Char(' ') + digits + QLatin1Char(' ');
}

template <auto Box> constexpr FieldBinding CheckAsNumber() {
    return {[](const StoredParameters& s) { return spacedNumber(CheckStateText(s.unit.*Box)); },
            CheckOf<Box, CheckRead::LeadingNumber>().set};
}

constexpr FieldBinding kLineSettings = {
    [](const StoredParameters& s) { return s.connection.lineSettings; },
    [](StoredParameters& s, const QString& v) { TakeLineSettings(s.connection, v); }};

// An empty parity line is what a set without a parity writes; it loads back
// as no selection instead of ending the load.
constexpr FieldBinding kParity = {
    [](const StoredParameters& s) { return ParityEntries().value(s.unit.parity()); },
    [](StoredParameters& s, const QString& v) {
        const qsizetype index = ParityEntries().indexOf(v);
        if (!v.isEmpty() && index < 0)
            throw Failure::invalidProperty();
        s.unit.setParity(v.isEmpty() ? -1 : static_cast<int>(index));
    }};

constexpr FieldBinding kPortNumber = {
    [](const StoredParameters& s) { return spacedNumber(QString::number(s.connection.commPort)); },
    [](StoredParameters& s, const QString& v) { TakeCommPort(s.connection, v); }};

const std::array<FieldBinding, kConfigFileLines> kLines = {
    TextOf<&UnitParameters::hwPassword>(),
    TextOf<&UnitParameters::pin>(),
    TextOf<&UnitParameters::apn>(),
    TextOf<&UnitParameters::username>(),
    TextOf<&UnitParameters::password>(),
    TextOf<&UnitParameters::ip>(),
    TextOf<&UnitParameters::port>(),
    kLineSettings,
    TextOf<&UnitParameters::id>(),
    SpeedEntry(),
    kParity,
    TextOf<&UnitParameters::delay>(),
    kPortNumber,
    TextOf<&StoredConnection::wait>(),
    TextOf<&UnitParameters::tmpAutentica>(),
    TextOf<&StoredConnection::retry>(),
    TextOf<&UnitParameters::fone1>(),
    TextOf<&UnitParameters::fone2>(),
    TextOf<&UnitParameters::newId>(),
    TextOf<&UnitParameters::ip2>(),
    TextOf<&UnitParameters::port2>(),
    StopBitEntry(),
    TextOf<&UnitParameters::apn2>(),
    TextOf<&UnitParameters::username2>(),
    TextOf<&UnitParameters::password2>(),
    CheckAsNumber<&UnitParameters::criptografia>(),
    CheckAsNumber<&UnitParameters::enableDutyCicle>(),
    TextOf<&UnitParameters::dutyCicleOn>(),
    TextOf<&UnitParameters::dutyCicleTotal>(),
};

// Reads lines that end at CR or at CR LF; a lone LF belongs to the value.
class LineReader {
public:
    explicit LineReader(QString text) : m_text(std::move(text)) {}

    bool next(QString& line) {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf(QLatin1Char('\r'), m_pos);
        if (end < 0)
            end = m_text.size();
        line = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
        return true;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray ConfigFileBytes(const StoredParameters& s) {
    QString text;
    for (const FieldBinding& line : kLines)
        text += line.get(s) + QStringLiteral("\r\n");
    return ToCp1252(text);
}

// The file holds the unit password and the PIN; a file it replaces loses
// any wider permissions it had.
std::optional<QString> WriteConfigFile(const QString& fileName, const StoredParameters& s) {
    return SaveWholeFile(fileName, ConfigFileBytes(s), true);
}

LoadResult CarregaArquivo(const QString& fileName, StoredParameters& s) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Loaded;
    const QByteArray bytes = file.read(kLargestConfigFile + 1);
    file.close();
    if (bytes.size() > kLargestConfigFile || bytes.contains('\0')) {
        Prompts::MsgBox(QStringLiteral("O arquivo %1 não é um arquivo de configuração.")
                            .arg(QFileInfo(fileName).fileName()),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return LoadResult::NotAConfigurationFile;
    }
    LineReader reader(FromCp1252(bytes));
    QString value;
    for (const FieldBinding& line : kLines) {
        if (!reader.next(value) || !Attempt(QStringLiteral("CarregaArquivo"), ReportVariant::Silent,
                                            [&] { line.set(s, value); }))
            break;
    }
    return LoadResult::Loaded;
}

QString RetiraExtensao(const QString& text) {
    const qsizetype at = text.indexOf(kExtension, 0, Qt::CaseInsensitive);
    if (at >= 0)
        return text.left(at);
    ReportFailure(QStringLiteral("RetiraExtensao"), ReportVariant::LogAndBox,
                  Failure::invalidCall());
    return text;
}

void ClearForNewFile(UnitParameters& p) {
    for (QString* text : {&p.hwPassword, &p.pin, &p.apn, &p.apn2, &p.username, &p.username2,
                          &p.password, &p.password2, &p.ip, &p.ip2, &p.port, &p.port2})
        text->clear();
    p.speed = -1;
    p.setParity(-1);
    for (QString* text : {&p.id, &p.newId, &p.delay, &p.tmpAutentica})
        text->clear();
    p.criptografia = false;
    p.key.clear();
}
