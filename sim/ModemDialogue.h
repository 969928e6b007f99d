#pragma once

#include <QByteArray>

namespace sim {

// The dial-up modem in front of the unit. A command line ends with CR, LF or
// CR LF (an empty line is ignored, so CR LF counts once). "AT..." is answered
// "OK", "ATDT<number>" is answered "CONNECT" and connects the unit, each
// answer ending with CR LF. Commands stay answered after connecting, because
// the tool dials again each time a window opens the line.
class ModemDialogue {
public:
    // Takes text seen between frames; returns what the modem answers.
    QByteArray feed(const QByteArray& text);
    bool connected() const { return m_connected; }

private:
    QByteArray answer(const QByteArray& line);

    QByteArray m_line;
    bool m_connected = false;
};

} // namespace sim
