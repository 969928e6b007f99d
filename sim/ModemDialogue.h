#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace sim {

// The dial-up modem in front of the unit, as a real one behaves.
//
// Command mode: a command line starts with "AT" (anything in front of it is
// ignored) and ends with CR or LF. "ATD..." connects ("CONNECT"), "ATH..."
// hangs up ("OK"), any other "AT..." is answered "OK"; each answer ends with
// CR LF. Frames sent in command mode reach nobody.
//
// Online (after CONNECT): every byte is data for the unit, "AT" included,
// until the escape: "+++" with at least guardMs of quiet before and after it.
// The modem then answers "OK" and is in command mode again, still connected
// until "ATH".
class ModemDialogue {
public:
    struct Output {
        QByteArray answer; // to the tool
        QByteArray data;   // to the unit (only while online)
    };

    int guardMs = 1000;

    // Bytes from the tool, received at nowMs.
    Output feed(const QByteArray& bytes, qint64 nowMs);
    // "+++" came with the guard time in front and nothing has followed yet:
    // escape() is due once the line stays quiet for guardMs.
    bool escapePending() const { return m_online && m_pluses == 3; }
    // The guard time after "+++" has passed quietly: back to command mode.
    QByteArray escape();
    // The carrier is gone: "NO CARRIER" for the tool, or nothing when not connected.
    QByteArray dropCarrier();

    bool connected() const { return m_connected; }
    bool online() const { return m_online; }
    // The command lines and escapes seen, in order ("ATDT5551234", "+++", "ATH").
    const QByteArrayList& commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }

private:
    QByteArray command(char c);
    QByteArray answer(const QByteArray& line);
    void watchEscape(char c, qint64 nowMs);

    QByteArray m_line;
    bool m_connected = false;
    bool m_online = false;
    int m_pluses = 0;        // escape characters seen after a quiet guard time
    qint64 m_lastByteMs = 0; // when the tool last sent a byte while online
    QByteArrayList m_commands;
};

} // namespace sim
