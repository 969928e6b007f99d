/*
 * Reads and writes a raw descriptor through Qt socket notifiers: reads emit whatever one read
 * returns, writes append to an unsent buffer capped at kMaxUnsent, drop the oldest bytes beyond
 * it, and retry via the write notifier until drained.
 */
#include "FdEndpoint.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

namespace {
// Nobody reading the line for a long time: drop the oldest output rather than grow.
constexpr qsizetype kMaxUnsent = 1 << 16;
} // namespace

FdEndpoint::FdEndpoint(int fd, QObject* parent)
    : Endpoint(parent), m_fd(fd), m_readNotifier(fd, QSocketNotifier::Read),
      m_writeNotifier(fd, QSocketNotifier::Write) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Armed only while bytes wait, or it would fire continuously on a writable pty.
    m_writeNotifier.setEnabled(false);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &FdEndpoint::readReady);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &FdEndpoint::flush);
}

void FdEndpoint::close() {
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
}

void FdEndpoint::readReady() {
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0)
        emit received(QByteArray(buffer, n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        close();
}

void FdEndpoint::writeNow(const QByteArray& bytes) {
    m_unsent.append(bytes);
    if (m_unsent.size() > kMaxUnsent)
        m_unsent.remove(0, m_unsent.size() - kMaxUnsent);
    flush();
}

void FdEndpoint::flush() {
    const ssize_t n = m_unsent.isEmpty() ? 0 : ::write(m_fd, m_unsent.constData(), m_unsent.size());
    if (n > 0)
        m_unsent.remove(0, n);
    m_writeNotifier.setEnabled(!m_unsent.isEmpty());
}

} // namespace sim
