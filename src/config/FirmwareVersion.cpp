/*
 * Decodes the version reply's four version bytes and its optional PIC byte at fixed offsets, and
 * formats them for messages and captions. It also answers which feature bands a version number
 * falls in. Every byte access goes through byteAt, which throws a subscript Failure instead of
 * reading past the reply. That is why FromReply checks Holds before it reads.
 */
#include "FirmwareVersion.h"

#include "link/Failure.h"

namespace {

constexpr int kLengthIndex = 4;
constexpr int kFirstVersionIndex = 7;
constexpr int kPicIndex = 11;

int byteAt(const QByteArray& reply, int index) {
    if (index < 0 || index >= reply.size())
        throw Failure::subscript();
    return static_cast<quint8>(reply[index]);
}

QString signSpaced(int n) {
    return QLatin1Char(' ') + QString::number(n);
}

} // namespace

bool FirmwareVersion::Holds(const QByteArray& reply) {
    constexpr int kVersionPayload = 5; // the code answered and the four version bytes
    constexpr int kTrailer = 3;        // CRC and end byte
    // The reply must reach the fourth version byte plus the CRC and end byte: 7 + 4 + 3, so 14
    // bytes at least.
    if (reply.size() < kFirstVersionIndex + 4 + kTrailer)
        return false;
    // The length is a little-endian 16-bit word at indexes 4 and 5; for example, bytes 05 00 give
    // 5, which is just enough.
    return byteAt(reply, kLengthIndex) + 256 * byteAt(reply, kLengthIndex + 1) >= kVersionPayload;
}

FirmwareVersion FirmwareVersion::FromReply(const QByteArray& reply) {
    if (!Holds(reply))
        throw Failure::subscript();
    return {byteAt(reply, kFirstVersionIndex), byteAt(reply, kFirstVersionIndex + 1),
            byteAt(reply, kFirstVersionIndex + 2), byteAt(reply, kFirstVersionIndex + 3)};
}

QString FirmwareVersion::text() const {
    return QStringLiteral("%1.%2.%3.%4").arg(V1).arg(V2).arg(V3).arg(V4);
}

QString FirmwareVersionMessage(const QByteArray& reply) {
    const int length = byteAt(reply, kLengthIndex);
    // Only the low length byte is tested, and only 5 and 6 are recognised; any other length gives
    // an empty text without decoding.
    if (length != 5 && length != 6)
        return {};
    const FirmwareVersion v = FirmwareVersion::FromReply(reply);
    QString text = QStringLiteral("Versão do firmware: %1.%2.%3 Build: %4")
                       .arg(v.V1)
                       .arg(v.V2)
                       .arg(v.V3)
                       .arg(v.V4);
    // A length of 6 carries one extra payload byte, the PIC byte at index 11.
    if (length == 6)
        text += QStringLiteral(" PIC: ") + QString::number(byteAt(reply, kPicIndex));
    return text;
}

QString FirmwareCaption(const FirmwareVersion& version) {
    return QStringLiteral("Firmware: ") + signSpaced(version.V1) + QLatin1Char('.') +
           signSpaced(version.V2) + QLatin1Char('.') + signSpaced(version.V3) + QLatin1Char('b') +
           signSpaced(version.V4);
}

namespace VersionBand {

bool PerParameterRead(int v) {
    return v >= 23004 || (v >= 22530 && v < 22600);
}
bool MatchByParameterNumber(int v) {
    return v >= 23100;
}
bool Map20b0(int v) {
    return v >= 23000 && v < 23004;
}
bool FourLegacyParts(int v) {
    return v == 22704;
}
bool SecondSim(int v) {
    return v >= 22802;
}
bool SecurityRead(int v, int V3) {
    return v >= 22900 || (v >= 22500 && V3 == 15);
}
bool HostNamesRead(int v) {
    return (v >= 22920 && v < 23000) || v >= 23004;
}

bool NameAddressingWrite(int v) {
    return (v >= 22530 && v < 22600) || HostNamesRead(v);
}
bool EncryptionWrite(int v, int V3) {
    // 22503 is excluded from the V3 == 15 case only, and nothing from 23100 up passes, whatever V3
    // is.
    return (v >= 22900 || (v >= 22500 && V3 == 15 && v != 22503)) && v < 23100;
}
bool DutyCycleWrite(int v) {
    return v >= 22908 && v < 23100 && v != 23000;
}
bool SignalLevelCommand(int v) {
    return (v >= 22919 && v < 23000) || v >= 23003;
}

} // namespace VersionBand
