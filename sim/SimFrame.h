#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The simulator's own link-frame codec. It is deliberately independent of the
// application's codec, so that a round trip through both proves something.
namespace sim {

inline constexpr char kStartByte = 0x7E;
inline constexpr char kEndByte = 0x7F;
inline constexpr char kEscapeByte = 0x7D;
inline constexpr quint8 kAckCode = 0xFE;

// CRC-16, reflected polynomial 0xA001, initial value 0xFFFF, no final xor.
quint16 crc16(const QByteArray& bytes);

// One frame as the unit sees it.
struct Frame {
    QByteArray unescaped; // 7E .. 7F with escapes removed
    QByteArray wire;      // 7E .. 7F as it travelled

    quint16 id() const;
    quint8 code() const;
    QByteArray payload() const;
};

// How an encoded frame fills its CRC field: Zero is the unit's "not checked".
enum class CrcMode { Correct, Zero, Corrupt };

// Builds a frame: 7E idLo idHi code lenLo lenHi payload crcLo crcHi 7F, escaped.
Frame encodeFrame(quint16 id, quint8 code, const QByteArray& payload,
                  CrcMode crc = CrcMode::Correct);

// Escapes 7D/7E/7F as 7D, b^0x20.
QByteArray escapeBytes(const QByteArray& bytes);

// Upper-case hex bytes separated by blanks, as the --log lines show them.
QString hexBytes(const QByteArray& bytes);

} // namespace sim
