#pragma once

#include <QString>

namespace sim {

// A pseudo-terminal pair in raw mode. The tool opens slavePath() like a
// serial device; the simulator serves masterFd(). The pair keeps a slave
// descriptor of its own open, so the master never sees a hang-up when the
// tool closes and reopens the port between jobs.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }
    QString errorString() const { return m_error; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace sim
