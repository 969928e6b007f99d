#include "PacedRelay.h"

#include "sim/PtyPair.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

long long nowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// One direction of the line: bytes read from one side wait for their
// delivery time, one character time after the previous byte's, or after
// their own arrival when the line was idle.
class Direction {
public:
    Direction(int from, int to, long long charNs, std::atomic<long long>& delivered)
        : m_from(from), m_to(to), m_charNs(charNs), m_delivered(delivered) {}

    void take(long long now) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_from, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i) {
                m_lastDue = std::max(now, m_lastDue) + m_charNs;
                m_queue.push_back({buffer[i], m_lastDue});
            }
        }
    }

    // Writes every byte that is due; a byte the other side cannot take yet
    // stays first in line.
    void deliver(long long now) {
        while (!m_queue.empty() && m_queue.front().due <= now) {
            if (::write(m_to, &m_queue.front().byte, 1) != 1)
                return;
            m_queue.pop_front();
            ++m_delivered;
        }
    }

    // Nanoseconds until the next byte is due; -1 with nothing waiting.
    long long nextDue() const { return m_queue.empty() ? -1 : m_queue.front().due; }

private:
    struct Pending {
        char byte;
        long long due;
    };
    int m_from;
    int m_to;
    long long m_charNs;
    std::atomic<long long>& m_delivered;
    long long m_lastDue = 0;
    std::deque<Pending> m_queue;
};

void makeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

PacedRelay::PacedRelay(int bitsPerSecond)
    : m_charNs(10 * 1000000000LL / bitsPerSecond), m_tool(std::make_unique<sim::PtyPair>()) {}

PacedRelay::~PacedRelay() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_unitFd >= 0)
        ::close(m_unitFd);
}

bool PacedRelay::start(const QString& unitPath) {
    if (!m_tool->isOpen()) {
        m_error = QStringLiteral("no pseudo-terminal: %1").arg(m_tool->errorString());
        return false;
    }
    m_unitFd = ::open(unitPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_unitFd < 0) {
        m_error =
            QStringLiteral("%1: %2").arg(unitPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    makeNonBlocking(m_tool->masterFd());
    m_thread = std::thread([this] { run(); });
    return true;
}

QString PacedRelay::toolPath() const {
    return m_tool->slavePath();
}

void PacedRelay::run() {
    Direction toUnit(m_tool->masterFd(), m_unitFd, m_charNs, m_toUnit);
    Direction toTool(m_unitFd, m_tool->masterFd(), m_charNs, m_toTool);
    while (!m_stop) {
        // Sleep until a byte arrives, the next byte is due, or 10 ms pass to look at m_stop.
        long long wait = 10000000LL;
        const long long now = nowNs();
        for (const Direction* d : {&toUnit, &toTool})
            if (d->nextDue() >= 0)
                wait = std::min(wait, std::max(0LL, d->nextDue() - now));
        pollfd fds[] = {{m_tool->masterFd(), POLLIN, 0}, {m_unitFd, POLLIN, 0}};
        const timespec timeout{static_cast<time_t>(wait / 1000000000LL),
                               static_cast<long>(wait % 1000000000LL)};
        ::ppoll(fds, 2, &timeout, nullptr);
        const long long after = nowNs();
        toUnit.take(after);
        toTool.take(after);
        toUnit.deliver(after);
        toTool.deliver(after);
    }
}
