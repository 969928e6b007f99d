/*
 * Opens a pseudo-terminal pair and puts both ends in raw mode. Both descriptors stay open until
 * destruction. On failure both are -1 and the errno text is kept for errorString().
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstring>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

void makeRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return;
    ::cfmakeraw(&settings); // no echo, no line editing, all 256 byte values pass
    ::tcsetattr(fd, TCSANOW, &settings);
}

} // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_master = m_slave = -1;
        return;
    }
    // Both ends go raw so that frame bytes such as 7E and 7F, and control characters, cross
    // unchanged in either direction.
    makeRaw(m_slave);
    makeRaw(m_master);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

} // namespace sim
