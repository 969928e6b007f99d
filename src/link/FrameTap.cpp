/*
 * Splits each direction of a channel's traffic into frames and raw bytes and turns them into log
 * entries. FrameTap gives each direction its own FrameSplitter, whose pieces DecodePiece unescapes
 * and reads, and FrameSecrets blanks secrets in each entry before FrameLog keeps it. A splitter
 * carries a started frame across feeds, but hands out its raw bytes at the end of every feed.
 */
#include "FrameTap.h"

#include "Frame.h"

#include <QDateTime>

namespace {

// Identifier (2), code, length (2) and CRC (2): the least a frame holds
// between its start and end byte, unescaped.
constexpr int kFrameOverhead = 7;

std::uint8_t at(const QByteArray& bytes, int i) {
    return static_cast<std::uint8_t>(bytes.at(i));
}

} // namespace

QList<WirePiece> FrameSplitter::feed(const QByteArray& bytes) {
    QList<WirePiece> out;
    for (const char byte : bytes)
        take(byte, out);
    if (!m_raw.isEmpty())
        out << WirePiece{false, std::exchange(m_raw, {})};
    return out;
}

QList<WirePiece> FrameSplitter::flush() {
    QList<WirePiece> out;
    if (!m_frame.isEmpty())
        abandon(out);
    return out;
}

void FrameSplitter::take(char byte, QList<WirePiece>& out) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b == kFrameStart) {
        // Pieces go out in wire order: first the raw bytes before this start byte, then the frame
        // it interrupts, as a raw piece.
        if (!m_raw.isEmpty())
            out << WirePiece{false, std::exchange(m_raw, {})};
        if (!m_frame.isEmpty())
            abandon(out);
        m_frame.append(byte);
        return;
    }
    if (m_frame.isEmpty()) {
        m_raw.append(byte);
        return;
    }
    m_frame.append(byte);
    if (b == kFrameEnd) {
        // An escape right before the end byte leaves the frame without its last byte.
        out << WirePiece{!m_escape, std::exchange(m_frame, {})};
        m_plain.clear();
        m_escape = false;
        return;
    }
    if (m_escape)
        m_plain.append(static_cast<char>(b ^ 0x20));
    else if (b != kFrameEscape)
        m_plain.append(byte);
    // An escaped 7D (7D 5D) lands in m_plain as 7D and clears m_escape, so it does not escape the
    // byte after it.
    m_escape = !m_escape && b == kFrameEscape;
    if (pastItsLength())
        abandon(out);
}

void FrameSplitter::abandon(QList<WirePiece>& out) {
    out << WirePiece{false, std::exchange(m_frame, {})};
    m_plain.clear();
    m_escape = false;
}

// Start and end byte, header, payload and CRC: the frame's whole length
// follows from its length field once that has come.
bool FrameSplitter::pastItsLength() const {
    if (m_plain.size() < 5)
        return false;
    // m_plain holds the identifier, code and length field from index 0, with no end byte. A length
    // field of 10 gives 17 bytes between start and end. A length field of 504 gives 511, which
    // with those two bytes exceeds kLongestFrame as soon as the header is read.
    const int declared = WordFromBytes(at(m_plain, 4), at(m_plain, 3)) + kFrameOverhead;
    return declared + 2 > kLongestFrame || m_plain.size() > declared;
}

LoggedFrame DecodePiece(const WirePiece& piece, FrameDirection direction, qint64 ms) {
    LoggedFrame entry;
    entry.ms = ms;
    entry.direction = direction;
    entry.payload = piece.bytes;
    QByteArray plain = piece.bytes.mid(1, piece.bytes.size() - 2);
    int count = static_cast<int>(plain.size());
    if (piece.isFrame)
        TiraCharEsc(plain, count, 0, count);
    if (!piece.isFrame || count < kFrameOverhead)
        return entry;
    plain.truncate(count);
    entry.isFrame = true;
    // The identifier is read as signed, so FF FF gives -1.
    entry.unitId = static_cast<std::int16_t>(WordFromBytes(at(plain, 1), at(plain, 0)));
    entry.code = at(plain, 2);
    entry.length = WordFromBytes(at(plain, 4), at(plain, 3));
    // The payload is whatever came between the header and the CRC, whatever the length field says;
    // entry.length keeps the field.
    entry.payload = plain.mid(5, count - kFrameOverhead);
    entry.crcOk = Crc16(plain) == 0;
    return entry;
}

void FrameTap::sent(const QByteArray& bytes) {
    keep(m_sent.feed(bytes), FrameDirection::Sent);
}

void FrameTap::received(const QByteArray& bytes) {
    keep(m_received.feed(bytes), FrameDirection::Received);
}

void FrameTap::inputDiscarded() {
    keep(m_received.flush(), FrameDirection::Received);
}

void FrameTap::closed() {
    keep(m_sent.flush(), FrameDirection::Sent);
    inputDiscarded();
}

void FrameTap::keep(const QList<WirePiece>& pieces, FrameDirection direction) {
    for (const WirePiece& piece : pieces) {
        LoggedFrame entry = DecodePiece(piece, direction, QDateTime::currentMSecsSinceEpoch());
        // Pieces are masked in the order they passed, since a sent read request decides how a
        // later answer is masked.
        m_secrets.mask(entry);
        m_log.keep(entry);
    }
}
