#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// The frames the tool sent and received lately, on every channel, kept in a
// small ring so that the frame monitor and the service report can show them.
// Secrets never enter the ring: the bytes of a login password, a PIN or an
// APN password are replaced before an entry is kept.

enum class FrameDirection { Sent, Received };

struct LoggedFrame {
    qint64 ms = 0; // milliseconds since the epoch, when the bytes passed
    FrameDirection direction = FrameDirection::Sent;
    bool isFrame = false; // false: bytes that are not a frame, kept in payload as they came
    int unitId = 0;
    int code = 0;
    int length = 0;     // the frame's length field
    QByteArray payload; // unescaped payload (or the raw bytes), masked
    QList<bool> masked; // per payload byte: true where a secret was blanked
    bool crcOk = false;
};

class FrameLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kKept = 500;

    // Keeps one entry (already decoded and masked), dropping the oldest
    // beyond kKept, and tells the listeners.
    void keep(const LoggedFrame& entry);
    // Oldest first.
    QList<LoggedFrame> entries() const { return m_entries; }

signals:
    void logged(const LoggedFrame& entry);

private:
    QList<LoggedFrame> m_entries;
};

// The program's one ring, shared by every channel.
FrameLog& Frames();
