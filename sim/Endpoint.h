#pragma once

#include "FrameReceiver.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

namespace sim {

// One line to the tool (a TCP client, a serial port, a pty master), with its
// own receive buffer. Writes go out in order, each after its own delay, so
// that slow or chopped-up replies never overtake one another.
class Endpoint : public QObject {
    Q_OBJECT
public:
    explicit Endpoint(QObject* parent = nullptr);

    void send(const QByteArray& bytes, int delayMs = 0);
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
    void writeDue();

    struct Pending {
        int delayMs;
        QByteArray bytes;
    };
    QList<Pending> m_pending;
    QTimer m_timer;
    bool m_closeWhenSent = false;
};

} // namespace sim
