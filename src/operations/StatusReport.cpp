/*
 * Decodes the unit's diagnostic replies and builds the payloads sent to it. Each reply is a whole
 * frame whose payload starts at byte 6; the frame's length less the 9 overhead bytes gives the
 * payload size. The status report is driven by the kStatusFields table: StatusReportText walks it
 * in order and stops at the first field the payload cannot hold. The SIM card, module and SMS
 * helpers each read or write one fixed place in a frame.
 */
#include "StatusReport.h"

#include "link/Commands.h"
#include "platform/Text.h"

#include <cstdint>

namespace {

constexpr int kPayloadAt = 6;
// A 48-byte frame carries a 39-byte payload, which is exactly kStatusPayloadSize.
constexpr int kFrameOverhead = 9; // start, identifier, code, length, CRC, end
constexpr int kSimFrameMinimum = 11;
constexpr int kModuleFrameMinimum = 14;
// Together with the command byte, this makes a 45-byte counter reset payload.
constexpr int kCounterResetZeros = 44;

struct StatusField {
    int offset;
    int width; // bytes, low byte first
    const char* caption;
};

// Offsets rise without gaps from 2 through 39, which the early stop in StatusReportText relies on.
// Reordering the rows would change which fields a short reply drops.
constexpr StatusField kStatusFields[] = {
    {2, 1, "Causa do Restart: "},
    {3, 1, "Restarts por watchdog: "},
    {4, 1, "Restarts por masterclear: "},
    {5, 1, "Restarts normais: "},
    {6, 1, "Restarts por Brownout: "},
    {7, 1, "Estado Anterior: "},
    {8, 1, "Estado Atual: "},
    {9, 1, "Estado Proximo: "},
    {10, 1, "StatusFlags: "},
    {11, 1, "GeneralFlags: "},
    {12, 1, "GeneralFlags2: "},
    {13, 1, "GeneralFlags3: "},
    {14, 1, "GPRSFlags: "},
    {15, 1, "CSDFlags: "},
    {16, 2, "Counter TX RS232: "},
    {18, 2, "Counter RX RS232: "},
    {20, 2, "Counter TX TCP: "},
    {22, 2, "Counter RX TCP: "},
    {24, 2, "Timeout Ati: "},
    {26, 4, "Timeout Autentica: "},
    {30, 2, "Timeout Login: "},
    {32, 1, "Retry AT: "},
    {33, 1, "Retry Autentica: "},
    {34, 1, "Retry Error: "},
    {35, 1, "Retry Mipopen: "},
    {36, 2, "Timeout para Restart por falta de comunicação: "},
    {38, 1, "Restarts por falta de comunicação: "},
};

const QString kLineEnd = QStringLiteral("\r\n");

int PayloadSize(const QByteArray& reply) {
    // This is negative for a frame shorter than 9 bytes. Every field check then fails, and only
    // the title comes out.
    return static_cast<int>(reply.size()) - kFrameOverhead;
}

std::uint32_t LittleEndian(const QByteArray& reply, int offset, int width) {
    std::uint32_t value = 0;
    // Bytes are read from the highest down, so the first byte ends up lowest: bytes 0x34 0x12 at
    // offset 16 give 0x1234, which is 4660.
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(reply.at(kPayloadAt + offset + i));
    return value;
}

} // namespace

QString StatusReportText(const QByteArray& reply) {
    QString text = QString::fromUtf8(kStatusReportTitle) + kLineEnd;
    for (const StatusField& field : kStatusFields) {
        // The walk stops rather than skipping the field, because offsets rise and no later field
        // can fit either.
        if (field.offset + field.width > PayloadSize(reply))
            break;
        text += QString::fromUtf8(field.caption) +
                QString::number(LittleEndian(reply, field.offset, field.width)) + kLineEnd;
    }
    return text;
}

bool StatusReplyComplete(const QByteArray& reply) {
    return PayloadSize(reply) >= kStatusPayloadSize;
}

QByteArray CounterResetPayload() {
    return char(Command::kCounterReset) + QByteArray(kCounterResetZeros, '\0');
}

std::optional<int> ActiveSimCard(const QByteArray& reply) {
    if (reply.size() < kSimFrameMinimum)
        return std::nullopt;
    // Payload offset 1 is frame byte 7, the last byte an 11-byte frame's 2-byte payload holds.
    return static_cast<std::uint8_t>(reply.at(kPayloadAt + 1)) == 1 ? 1 : 2;
}

// Any activeSim other than 1 is treated as card 2. After a switch the message also names the other
// card and its access point as the next one.
QString SimCardMessage(bool switched, int activeSim, const QString& apn1, const QString& apn2) {
    const bool first = activeSim == 1;
    // One pass of arg(), so that a "%1" in an access point stays as typed.
    const QString active = QStringLiteral("SIMCARD %1 ativo. (%2)")
                               .arg(QString::number(first ? 1 : 2), first ? apn1 : apn2);
    if (!switched)
        return active;
    return QStringLiteral("Solicitação de troca de SIMCARD enviada. ") + active +
           QStringLiteral(" proximo SIMCARD será o %1 (%2)")
               .arg(QString::number(first ? 2 : 1), first ? apn2 : apn1);
}

std::optional<QString> ModuleInfoText(const QByteArray& reply) {
    if (reply.size() < kModuleFrameMinimum)
        return std::nullopt;
    // The text runs from payload offset 1 to the payload's end, with the CRC and end byte
    // excluded. A 14-byte frame gives 4 characters.
    return FromCp1252(reply.mid(kPayloadAt + 1, PayloadSize(reply) - 1));
}

QByteArray SmsPayload(const QString& number) {
    return ToCp1252(number) + '\0';
}
