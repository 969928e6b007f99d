#pragma once
#include "FrameLog.h"
#include "FrameSecrets.h"

#include <QByteArray>
#include <QList>

// One stretch of bytes as it passed on the line: a whole frame from its start
// byte to its end byte, still escaped, or bytes that are not (part of) a frame.
struct WirePiece {
    bool isFrame = false;
    QByteArray bytes;

    bool operator==(const WirePiece&) const = default;
};

// Cuts one direction of one channel into pieces.  A frame may arrive, or be
// written, in several parts: its bytes wait here until its end byte comes.
// Bytes outside a frame are handed out as soon as they are seen; a started
// frame becomes a raw piece when a new start byte interrupts it, when it
// grows past its own length field (or past any frame the link can carry), or
// when flush() is called.
class FrameSplitter {
public:
    // The largest frame the splitter waits for, unescaped, start and end byte
    // included: well above the longest the tool and the unit exchange (a
    // firmware block), so a length field beyond it marks text, not a frame.
    static constexpr int kLongestFrame = 512;

    QList<WirePiece> feed(const QByteArray& bytes);
    // The started frame, if any, as a raw piece.
    QList<WirePiece> flush();

private:
    void take(char byte, QList<WirePiece>& out);
    void abandon(QList<WirePiece>& out);
    bool pastItsLength() const;

    QByteArray m_raw;      // bytes outside a frame, not yet handed out
    QByteArray m_frame;    // a started frame, escaped, from its start byte
    QByteArray m_plain;    // the same without escapes and start byte
    bool m_escape = false; // the last byte of m_frame was an escape
};

// A piece as the monitor lists it, before any secret is masked: a frame's
// identifier, code, length field, payload and CRC verdict, or the raw bytes.
// A frame too short to hold its header and CRC is listed raw.
LoggedFrame DecodePiece(const WirePiece& piece, FrameDirection direction, qint64 ms);

// The tap of one channel: what it sends and what it reads go through here
// into the log, each direction cut into frames of its own, secrets masked
// before an entry is kept.
class FrameTap {
public:
    explicit FrameTap(FrameLog& log = Frames()) : m_log(log) {}

    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);
    // The input was dropped: a frame begun in it will not be finished.
    void inputDiscarded();
    // The channel closed: nothing started in either direction will be finished.
    void closed();

private:
    void keep(const QList<WirePiece>& pieces, FrameDirection direction);

    FrameLog& m_log;
    FrameSplitter m_sent;
    FrameSplitter m_received;
    FrameSecrets m_secrets;
};
