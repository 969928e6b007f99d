#pragma once

#include "Endpoint.h"

#include <QSocketNotifier>

namespace sim {

// A line over a non-blocking file descriptor (the master side of a pty). The
// descriptor belongs to whoever made it; this only reads and writes it. A
// hang-up (the slave closed everywhere) ends the line, so keep a slave open.
class FdEndpoint : public Endpoint {
    Q_OBJECT
public:
    explicit FdEndpoint(int fd, QObject* parent = nullptr);

    void close() override;

protected:
    void writeNow(const QByteArray& bytes) override;

private:
    void readReady();
    void flush();

    int m_fd;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    QByteArray m_unsent; // what the pty buffer could not take yet
};

} // namespace sim
