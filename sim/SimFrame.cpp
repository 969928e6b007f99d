/*
 * Encodes frames: id, code, length and payload are laid out little-endian, the CRC over them is
 * appended, and the body is escaped between start and end bytes. Frame keeps both the unescaped
 * and the wire forms, and its accessors read fixed offsets of the unescaped one.
 */
#include "SimFrame.h"

#include <QStringList>

namespace sim {

namespace {

void appendLittleEndian(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

// A corrupted CRC must never read 00 00: that value means "not checked".
quint16 corrupted(quint16 crc) {
    // Flipping one bit in each byte yields 0000 only for the CRC 0x0101, which then becomes
    // 0x0202.
    const quint16 flipped = crc ^ 0x0101;
    return flipped == 0 ? 0x0202 : flipped;
}

quint16 crcField(const QByteArray& header, CrcMode mode) {
    switch (mode) {
    case CrcMode::Zero:
        return 0;
    case CrcMode::Corrupt:
        return corrupted(crc16(header));
    case CrcMode::Correct:
        break;
    }
    return crc16(header);
}

} // namespace

quint16 crc16(const QByteArray& bytes) {
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

quint16 Frame::id() const {
    // The offsets count from the leading 7E: bytes 1 and 2 hold the id, low byte first, and byte 3
    // holds the code.
    return quint16(quint8(unescaped.at(1)) | quint8(unescaped.at(2)) << 8);
}

quint8 Frame::code() const {
    return quint8(unescaped.at(3));
}

QByteArray Frame::payload() const {
    // Skips 7E, id, code and length (6 bytes) and drops the CRC and 7F (3 bytes): an 11-byte frame
    // with 2 payload bytes gives mid(6, 2).
    return unescaped.mid(6, unescaped.size() - 9);
}

QByteArray escapeBytes(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Example: 7E becomes 7D 5E. All other bytes pass unchanged, so the output is at most
        // twice the input.
        if (c == kEscapeByte || c == kStartByte || c == kEndByte) {
            out.append(kEscapeByte);
            out.append(char(c ^ 0x20));
        } else {
            out.append(c);
        }
    }
    return out;
}

Frame encodeFrame(quint16 id, quint8 code, const QByteArray& payload, CrcMode crc) {
    QByteArray body;
    appendLittleEndian(body, id);
    body.append(char(code));
    appendLittleEndian(body, quint16(payload.size()));
    body.append(payload);
    // The CRC covers everything from the id to the payload end but not the 7E. It is added before
    // escaping, so escaped CRC bytes still unescape to the checked value.
    appendLittleEndian(body, crcField(body, crc));
    return Frame{kStartByte + body + kEndByte, kStartByte + escapeBytes(body) + kEndByte};
}

QString hexBytes(const QByteArray& bytes) {
    QStringList parts;
    for (const char c : bytes)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace sim
