#include "ModemDialogue.h"

#include <utility>

namespace sim {

namespace {
constexpr qsizetype kMaxLine = 256;
constexpr int kEscapeLength = 3;
} // namespace

ModemDialogue::Output ModemDialogue::feed(const QByteArray& bytes, qint64 nowMs) {
    Output out;
    for (const char c : bytes) {
        if (m_online) {
            watchEscape(c, nowMs);
            out.data.append(c);
        } else {
            out.answer += command(c);
            if (m_online)
                m_lastByteMs = nowMs; // the guard time counts from CONNECT
        }
    }
    return out;
}

// An escape character counts only in an unbroken run that started after the
// guard time of quiet; any other byte, or a fourth '+', is plain data.
void ModemDialogue::watchEscape(char c, qint64 nowMs) {
    const bool quietBefore = nowMs - m_lastByteMs >= guardMs;
    if (c == '+' && (m_pluses > 0 || quietBefore) && m_pluses < kEscapeLength)
        ++m_pluses;
    else
        m_pluses = 0;
    m_lastByteMs = nowMs;
}

QByteArray ModemDialogue::escape() {
    if (!escapePending())
        return {};
    m_pluses = 0;
    m_online = false;
    m_commands.append("+++");
    return "OK\r\n";
}

QByteArray ModemDialogue::dropCarrier() {
    if (!m_connected)
        return {};
    m_connected = m_online = false;
    m_pluses = 0;
    return "NO CARRIER\r\n";
}

// Characters before "AT" are skipped, as a modem hunts for the attention code.
QByteArray ModemDialogue::command(char c) {
    if (c == '\r' || c == '\n') {
        const QByteArray line = std::exchange(m_line, {}).trimmed().toUpper();
        return line.startsWith("AT") ? answer(line) : QByteArray();
    }
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (m_line.size() == 1 && upper != 'T')
        m_line.clear();
    if ((!m_line.isEmpty() || upper == 'A') && m_line.size() < kMaxLine)
        m_line.append(c);
    return {};
}

QByteArray ModemDialogue::answer(const QByteArray& line) {
    m_commands.append(line);
    if (line.startsWith("ATD")) {
        if (m_connected)
            return "ERROR\r\n";
        m_connected = m_online = true;
        return "CONNECT\r\n";
    }
    if (line.startsWith("ATH"))
        m_connected = false;
    return "OK\r\n";
}

} // namespace sim
