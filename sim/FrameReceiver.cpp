#include "FrameReceiver.h"

namespace sim {

namespace {

// Longest escaped frame: every body byte escaped, 65535 payload bytes.
constexpr qsizetype kMaxWireFrame = 2 * (7 + 0xFFFF) + 2;
constexpr qsizetype kHeaderAndCrc = 7; // id(2) code(1) len(2) crc(2)

bool checkFrame(const QByteArray& body) {
    if (body.size() < kHeaderAndCrc)
        return false;
    const qsizetype length = quint8(body.at(3)) | quint8(body.at(4)) << 8;
    if (body.size() != length + kHeaderAndCrc)
        return false;
    const quint8 crcLo = quint8(body.at(body.size() - 2));
    const quint8 crcHi = quint8(body.at(body.size() - 1));
    if (crcLo == 0 && crcHi == 0)
        return true; // the unit's "not checked" CRC field
    return crc16(body.left(body.size() - 2)) == quint16(crcLo | crcHi << 8);
}

} // namespace

std::optional<QByteArray> unescapeBytes(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) != kEscapeByte) {
            out.append(body.at(i));
            continue;
        }
        if (++i == body.size())
            return std::nullopt;
        out.append(char(body.at(i) ^ 0x20));
    }
    return out;
}

void FrameReceiver::feed(const QByteArray& bytes) {
    m_buffer.append(bytes);
}

void FrameReceiver::skipNoise(qsizetype count) {
    m_buffer.remove(0, count);
}

std::optional<Frame> FrameReceiver::next() {
    for (;;) {
        const qsizetype start = m_buffer.indexOf(kStartByte);
        skipNoise(start < 0 ? m_buffer.size() : start);
        if (m_buffer.isEmpty())
            return std::nullopt;
        // Inside a frame 7E and 7F are always escaped: the first of either
        // after the start byte ends this candidate.
        qsizetype end = 1;
        while (end < m_buffer.size() && m_buffer.at(end) != kStartByte &&
               m_buffer.at(end) != kEndByte)
            ++end;
        if (end == m_buffer.size()) {
            if (m_buffer.size() > kMaxWireFrame)
                skipNoise(m_buffer.size());
            return std::nullopt;
        }
        if (m_buffer.at(end) == kStartByte) {
            skipNoise(end); // a start without an end: a broken frame
            continue;
        }
        if (auto frame = frameAt(end))
            return frame;
    }
}

std::optional<Frame> FrameReceiver::frameAt(qsizetype end) {
    const QByteArray wire = m_buffer.left(end + 1);
    m_buffer.remove(0, end + 1);
    const auto body = unescapeBytes(wire.mid(1, wire.size() - 2));
    if (!body || !checkFrame(*body)) {
        ++m_rejected;
        return std::nullopt;
    }
    return Frame{kStartByte + *body + kEndByte, wire};
}

} // namespace sim
