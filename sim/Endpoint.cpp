/*
 * Schedules writes on one monotonic clock: send and sendLatent each work out a due time, queue
 * writes at once if nothing waits and it is due, else appends it for a single-shot timer that
 * drains the list head first.
 */
#include "Endpoint.h"

#include <algorithm>
#include <utility>

namespace sim {

Endpoint::Endpoint(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Endpoint::writeDue);
    m_clock.start();
}

void Endpoint::send(const QByteArray& bytes, int delayMs, bool endsReply) {
    // Example: last write due at 500, now 300, delay 50 gives 550, so a chopped reply keeps its
    // spacing behind earlier bytes.
    queue(bytes, std::max(m_clock.elapsed(), m_lastDue) + delayMs, endsReply);
}

void Endpoint::sendLatent(const QByteArray& bytes, int latencyMs, int gapMs, bool endsReply) {
    // An empty queue means the previous write is out, so only latency counts.
    const qint64 afterPrevious = m_pending.isEmpty() ? 0 : m_lastDue + gapMs;
    queue(bytes, std::max(m_clock.elapsed() + latencyMs, afterPrevious), endsReply);
}

void Endpoint::queue(const QByteArray& bytes, qint64 dueMs, bool endsReply) {
    if (bytes.isEmpty())
        return;
    m_lastDue = dueMs;
    if (m_pending.isEmpty() && dueMs <= m_clock.elapsed()) {
        writeNow(bytes);
        return;
    }
    m_pending.append({dueMs, bytes, endsReply});
    // Later entries are armed by writeDue as each head leaves.
    if (m_pending.size() == 1)
        startTimer();
}

void Endpoint::startTimer() {
    m_timer.start(
        static_cast<int>(std::max<qint64>(0, m_pending.first().dueMs - m_clock.elapsed())));
}

int Endpoint::pendingReplies() const {
    return static_cast<int>(std::count_if(m_pending.begin(), m_pending.end(),
                                          [](const Pending& p) { return p.endsReply; }));
}

void Endpoint::writeDue() {
    writeNow(m_pending.takeFirst().bytes);
    if (!m_pending.isEmpty())
        startTimer();
    else if (std::exchange(m_closeWhenSent, false))
        close();
}

void Endpoint::closeWhenSent() {
    if (m_pending.isEmpty())
        close();
    else
        m_closeWhenSent = true;
}

} // namespace sim
