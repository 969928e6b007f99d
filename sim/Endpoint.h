#pragma once

#include "FrameReceiver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

namespace sim {

// One line to the tool (a TCP client, a serial port, a pty master), with its
// own receive buffer. Writes go out in order, so that slow or chopped-up
// replies never overtake one another: send after its own delay from the write
// before it (or from now); sendLatent latencyMs from now, as a relay's round
// trip delays each reply by itself, yet never sooner than gapMs after the
// write before it.  endsReply marks the last bytes of a reply.
class Endpoint : public QObject {
    Q_OBJECT
public:
    explicit Endpoint(QObject* parent = nullptr);

    void send(const QByteArray& bytes, int delayMs = 0, bool endsReply = false);
    void sendLatent(const QByteArray& bytes, int latencyMs, int gapMs, bool endsReply);
    // Replies made but not yet wholly written.
    int pendingReplies() const;
    virtual void close() = 0;
    // Closes once everything queued so far has gone out.
    void closeWhenSent();

    FrameReceiver receiver;
    bool modem = false; // the modem dialogue sits between this line and the unit

signals:
    void received(const QByteArray& bytes);

protected:
    virtual void writeNow(const QByteArray& bytes) = 0;

private:
    void queue(const QByteArray& bytes, qint64 dueMs, bool endsReply);
    void startTimer();
    void writeDue();

    struct Pending {
        qint64 dueMs; // on m_clock
        QByteArray bytes;
        bool endsReply;
    };
    QList<Pending> m_pending;
    QElapsedTimer m_clock;
    qint64 m_lastDue = 0; // when the last bytes queued go out, on m_clock
    QTimer m_timer;
    bool m_closeWhenSent = false;
};

} // namespace sim
