/*
 * Turns logged frames into the texts that the frame monitor, its CSV file and the service report
 * show. Names come from kNames by code byte, falling back to a written parameter's name for codes
 * the tool sends. Payload bytes become hexadecimal, with masked runs folded into kSecretMask.
 * FrameRow builds one row in FrameColumns' order, and FramesCsv joins a caption line and one line
 * per row.
 */
#include "FrameText.h"

#include "Commands.h"
#include "SecretMask.h"
#include "config/WriteParameters.h"

#include <QDateTime>

namespace {

struct CodeName {
    int code;
    const char* name;
};

constexpr CodeName kNames[] = {
    {Reply::kAck, "Resposta"},
    {Reply::kAlternative, "Resposta"},
    {Reply::kRefused, "Recusado"},
    {Command::kDebugMode, "Depurar"},
    {Command::kResetCpu, "Reset CPU"},
    {Command::kLogin, "Login"},
    {Command::kLogout, "Logout"},
    {Command::kRunStop, "Executar/Parar"},
    {Command::kResetWatchdog, "Reset Watchdog"},
    {Command::kMemoryWrite, "Escrita de memória"},
    {Command::kFirmwareVersion, "Versão do Firmware"},
    {Command::kRead, "Leitura"},
    {Command::kRadioText, "Comando do módulo"},
    {Command::kSms, "SMS"},
    {Command::kStatus, "Status"},
    {Command::kSwitchSim, "Trocar SIMCARD"},
    {Command::kReadSim, "Ler SIMCARD"},
    {Command::kSignalLevel, "Nível de sinal"},
    {Command::kReadIo, "Entradas e Saídas"},
    {Command::kSetOutputs, "Saídas"},
    {Command::kReadAnalog, "Porta Analógica"},
    {Command::kFirmwareFlag, "Novo firmware"},
};

bool isReply(int code) {
    return code == Reply::kAck || code == Reply::kAlternative || code == Reply::kRefused;
}

// With commandsOnly set, a reply code is not named here, so a sent code equal to a reply code
// falls through to the written parameter's name.
QString listedName(int code, bool commandsOnly) {
    for (const CodeName& entry : kNames)
        if (entry.code == code && !(commandsOnly && isReply(code)))
            return QString::fromUtf8(entry.name);
    return {};
}

QString firstOf(const QString& name, const QString& otherwise) {
    return name.isEmpty() ? otherwise : name;
}

bool hiddenAt(const LoggedFrame& entry, qsizetype i) {
    return i >= 0 && i < entry.masked.size() && entry.masked.at(i);
}

bool holdsSecret(const LoggedFrame& entry) {
    return entry.masked.contains(true);
}

QString sizeText(const LoggedFrame& entry, qsizetype size) {
    // Any masked byte hides the size, since a length would tell how long the secret is.
    return holdsSecret(entry) ? kSecretMask : QString::number(size);
}

} // namespace

QString FrameCommandName(int code) {
    return firstOf(listedName(code, false), WrittenParameterName(code));
}

QString FrameCommandName(const LoggedFrame& entry) {
    // Received codes get only listed names, never a parameter's, so an unlisted received code
    // shows an empty name.
    if (entry.direction == FrameDirection::Received)
        return listedName(entry.code, false);
    return firstOf(listedName(entry.code, true), WrittenParameterName(entry.code));
}

int FrameAnsweredCommand(const LoggedFrame& entry) {
    // Only a frame with a reply code and at least one payload byte answers a command; raw pieces
    // and other codes give -1.
    if (!entry.isFrame || !isReply(entry.code) || entry.payload.isEmpty())
        return -1;
    return static_cast<std::uint8_t>(entry.payload.at(0));
}

QString FramePayloadHex(const LoggedFrame& entry) {
    QStringList bytes;
    for (qsizetype i = 0; i < entry.payload.size(); ++i) {
        // Example: payload 01 00 00 41 with bytes 1 and 2 masked reads "01", kSecretMask, "41";
        // only the first byte of a masked run adds the mask.
        if (!hiddenAt(entry, i))
            bytes << QStringLiteral("%1")
                         .arg(static_cast<std::uint8_t>(entry.payload.at(i)), 2, 16,
                              QLatin1Char('0'))
                         .toUpper();
        else if (!hiddenAt(entry, i - 1))
            bytes << kSecretMask;
    }
    return bytes.join(QLatin1Char(' '));
}

QStringList FrameColumns() {
    return {QStringLiteral("Hora"),    QStringLiteral("Direção"), QStringLiteral("Unidade"),
            QStringLiteral("Comando"), QStringLiteral("Nome"),    QStringLiteral("Tamanho"),
            QStringLiteral("Dados"),   QStringLiteral("CRC")};
}

int FrameDataColumn() {
    // Looked up once by its caption, so it follows the column if FrameColumns is reordered; with
    // the present order it is 6.
    static const int column = FrameColumns().indexOf(QStringLiteral("Dados"));
    return column;
}

QStringList FrameRow(const LoggedFrame& entry) {
    // The time of day only, in local time, to the millisecond.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(entry.ms).toString(QStringLiteral("HH:mm:ss.zzz"));
    const QString direction = entry.direction == FrameDirection::Sent ? QStringLiteral("Enviado")
                                                                      : QStringLiteral("Recebido");
    // Raw bytes have no unit, code or CRC. Their size is the count of bytes kept, where a frame
    // shows its length field.
    if (!entry.isFrame)
        return {time,
                direction,
                {},
                {},
                QStringLiteral("(bytes fora de quadro)"),
                sizeText(entry, entry.payload.size()),
                FramePayloadHex(entry),
                {}};
    return {time,
            direction,
            QString::number(entry.unitId),
            QString::number(entry.code),
            FrameCommandName(entry),
            sizeText(entry, entry.length),
            FramePayloadHex(entry),
            entry.crcOk ? QStringLiteral("ok") : QStringLiteral("ruim")};
}

QString FramesCsv(const QList<LoggedFrame>& entries) {
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        // Each field is taken by value, so doubling its quotes leaves the row untouched.
        for (QString field : fields)
            quoted << QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                          QLatin1Char('"');
        return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text = line(FrameColumns());
    for (const LoggedFrame& entry : entries)
        text += line(FrameRow(entry));
    return text;
}
