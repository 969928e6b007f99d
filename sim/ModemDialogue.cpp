#include "ModemDialogue.h"

#include <utility>

namespace sim {

namespace {
constexpr qsizetype kMaxLine = 256;
} // namespace

QByteArray ModemDialogue::feed(const QByteArray& text) {
    QByteArray answers;
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            answers += answer(std::exchange(m_line, {}).trimmed().toUpper());
        else if (m_line.size() < kMaxLine)
            m_line.append(c);
    }
    return answers;
}

QByteArray ModemDialogue::answer(const QByteArray& line) {
    if (line.startsWith("ATDT")) {
        m_connected = true;
        return "CONNECT\r\n";
    }
    return line.startsWith("AT") ? "OK\r\n" : "";
}

} // namespace sim
