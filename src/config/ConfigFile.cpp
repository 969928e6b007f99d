#include "ConfigFile.h"

#include "platform/SaveFile.h"

#include "ParameterFields.h"
#include "link/Report.h"
#include "platform/Digest.h"
#include "platform/InputFile.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

#include <QFileInfo>

#include <array>

namespace {

const QString kExtension = QStringLiteral(".k57");
// 29 short lines: anything larger, or holding a NUL byte, is some other file.
constexpr qint64 kLargestConfigFile = 64 * 1024;
const QString kConfigKind = QStringLiteral("de configuração");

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

// One line of the file: its value, named as the settings store names it.
struct FileLine {
    const char* name;
    FieldBinding binding;
};

const std::array<FileLine, kConfigFileLines> kLines = {{
    {"HwPassword", TextOf<&UnitParameters::hwPassword>()},
    {"PIN", TextOf<&UnitParameters::pin>()},
    {"APN", TextOf<&UnitParameters::apn>()},
    {"Username", TextOf<&UnitParameters::username>()},
    {"Password", TextOf<&UnitParameters::password>()},
    {"IP", TextOf<&UnitParameters::ip>()},
    {"Port", TextOf<&UnitParameters::port>()},
    {"Settings", kLineSettings},
    {"Id", TextOf<&UnitParameters::id>()},
    {"Speed", SpeedEntry()},
    {"Parity", kParity},
    {"Delay", TextOf<&UnitParameters::delay>()},
    {"CommPort", kPortNumber},
    {"Wait", TextOf<&StoredConnection::wait>()},
    {"TmpAutentica", TextOf<&UnitParameters::tmpAutentica>()},
    {"Retry", TextOf<&StoredConnection::retry>()},
    {"Fone1", TextOf<&UnitParameters::fone1>()},
    {"Fone2", TextOf<&UnitParameters::fone2>()},
    {"NewId", TextOf<&UnitParameters::newId>()},
    {"IP2", TextOf<&UnitParameters::ip2>()},
    {"Port2", TextOf<&UnitParameters::port2>()},
    {"StopBit", StopBitEntry()},
    {"APN2", TextOf<&UnitParameters::apn2>()},
    {"Username2", TextOf<&UnitParameters::username2>()},
    {"Password2", TextOf<&UnitParameters::password2>()},
    {"Criptografia", CheckAsNumber<&UnitParameters::criptografia>()},
    {"EnableDutyCicle", CheckAsNumber<&UnitParameters::enableDutyCicle>()},
    {"DutyCicleOn", TextOf<&UnitParameters::dutyCicleOn>()},
    {"DutyCicleTotal", TextOf<&UnitParameters::dutyCicleTotal>()},
}};

// Reads lines that end at CR LF, CR or LF: a file saved where lines end at
// LF reads the same as one saved here.
class LineReader {
public:
    explicit LineReader(QString text) : m_text(std::move(text)) {}

    bool next(QString& line) {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_pos;
        while (end < m_text.size() && m_text[end] != QLatin1Char('\r') &&
               m_text[end] != QLatin1Char('\n'))
            ++end;
        line = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        if (end < m_text.size() && m_text[end] == QLatin1Char('\r') && m_pos < m_text.size() &&
            m_text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
        return true;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

bool isConfigurationBytes(const QByteArray& bytes) {
    return bytes.size() <= kLargestConfigFile && !bytes.contains('\0');
}

// How far a load got: every line, or the line (from 1) that was missing or
// could not be taken.
struct LoadStop {
    int line = 0; // 0: every line was taken
    bool missing = false;
};

// Takes the file's lines in order until one is missing or cannot be taken;
// values already taken stay.
LoadStop takeLines(const QByteArray& bytes, StoredParameters& s, ReportVariant report) {
    LineReader reader(FromCp1252(bytes));
    QString value;
    for (int i = 0; i < kConfigFileLines; ++i) {
        const FieldBinding& binding = kLines.at(static_cast<std::size_t>(i)).binding;
        if (!reader.next(value))
            return {i + 1, true};
        if (!Attempt(QStringLiteral("CarregaArquivo"), report, [&] { binding.set(s, value); }))
            return {i + 1, false};
    }
    return {};
}

} // namespace

QByteArray ConfigFileBytes(const StoredParameters& s) {
    QString text;
    for (const FileLine& line : kLines)
        text += line.binding.get(s) + QStringLiteral("\r\n");
    return ToCp1252(text);
}

// The file holds the unit password and the PIN; a file it replaces loses
// any wider permissions it had.
std::optional<QString> WriteConfigFile(const QString& fileName, const StoredParameters& s) {
    return SaveWholeFile(fileName, ConfigFileBytes(s), true);
}

LoadResult CarregaArquivo(const QString& fileName, StoredParameters& s) {
    QByteArray bytes;
    const bool unread =
        InputFileFault(fileName, kConfigKind, &bytes, kLargestConfigFile).has_value();
    // Nothing to read (missing, a device) ends the load as a short file would.
    if (unread && !QFileInfo(fileName).isFile())
        return LoadResult::Loaded;
    if (unread || !isConfigurationBytes(bytes)) {
        Prompts::MsgBox(QStringLiteral("O arquivo %1 não é um arquivo de configuração.")
                            .arg(QFileInfo(fileName).fileName()),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return LoadResult::NotAConfigurationFile;
    }
    takeLines(bytes, s, ReportVariant::Silent);
    return LoadResult::Loaded;
}

std::optional<QString> ConfigFileFault(const QString& fileName, StoredParameters& s) {
    QByteArray bytes;
    if (auto fault = InputFileFault(fileName, kConfigKind, &bytes, kLargestConfigFile))
        return fault;
    return ConfigBytesFault(fileName, bytes, s);
}

std::optional<QString> ConfigBytesFault(const QString& fileName, const QByteArray& bytes,
                                        StoredParameters& s) {
    if (!isConfigurationBytes(bytes))
        return QStringLiteral("O arquivo %1 não é um arquivo de configuração.").arg(fileName);
    StoredParameters loaded = s;
    const LoadStop stop = takeLines(bytes, loaded, ReportVariant::Silent);
    if (stop.line != 0) {
        const char* name = kLines.at(static_cast<std::size_t>(stop.line - 1)).name;
        return QStringLiteral("%1, linha %2 (%3): %4")
            .arg(fileName)
            .arg(stop.line)
            .arg(QLatin1String(name),
                 stop.missing ? QStringLiteral("falta a linha; o arquivo tem %1 de %2 linhas.")
                                    .arg(stop.line - 1)
                                    .arg(kConfigFileLines)
                              : QStringLiteral("o valor não pôde ser lido."));
    }
    s = loaded;
    return std::nullopt;
}

QString ConfigFileDigest(const QString& fileName) {
    QByteArray bytes;
    if (InputFileFault(fileName, kConfigKind, &bytes, kLargestConfigFile))
        return {};
    return Sha256Text(bytes);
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
