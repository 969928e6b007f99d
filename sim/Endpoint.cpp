#include "Endpoint.h"

#include <utility>

namespace sim {

Endpoint::Endpoint(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Endpoint::writeDue);
}

void Endpoint::send(const QByteArray& bytes, int delayMs) {
    if (bytes.isEmpty())
        return;
    if (m_pending.isEmpty() && delayMs <= 0) {
        writeNow(bytes);
        return;
    }
    m_pending.append({delayMs, bytes});
    if (m_pending.size() == 1)
        m_timer.start(delayMs);
}

void Endpoint::writeDue() {
    writeNow(m_pending.takeFirst().bytes);
    if (!m_pending.isEmpty())
        m_timer.start(m_pending.first().delayMs);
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
