#include "ModemLine.h"

#include "ConnectionSettings.h"
#include "PortSettings.h"
#include "link/Wait.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Text.h"

#include <utility>

namespace {

const QByteArray kTerminator = QByteArrayLiteral("\r");
const QByteArray kEscape = QByteArrayLiteral("+++");
const QByteArray kNoCarrier = QByteArrayLiteral("NO CARRIER");

// The answers after which a modem will not say "OK" or "CONNECT" any more.
const QByteArrayList kFailureLines = {"ERROR", "NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER"};

bool holdsNoCarrierLine(const QByteArray& text) {
    return text.contains(kNoCarrier + '\r') || text.contains(kNoCarrier + '\n');
}

} // namespace

ModemLine::ModemLine(QObject* parent) : QObject(parent), m_port(new SerialPort(this)) {
    connect(m_port, &SerialPort::received, this, &ModemLine::takeReceived);
    connect(m_port, &SerialPort::lineFailed, this, &ModemLine::endConnection);
}

// The port is held only while a call is up or being made.
bool ModemLine::Connect(const ConnectionSettings& settings, bool waitFirst,
                        const std::function<bool()>& cancelled) {
    if (m_connected)
        return true;
    if (!settings.phone.isEmpty())
        m_number = settings.phone;
    openPort(settings);
    m_connected = Dial(waitFirst ? settings.waitSeconds : 0.0, cancelled);
    if (!m_connected)
        m_port->close();
    return m_connected;
}

bool ModemLine::Dial(double waitFirstSeconds, const std::function<bool()>& cancelled) {
    const QString number = m_number.isEmpty() ? Prompts::InputBox(kNumberPrompt) : m_number;
    if (number.isEmpty())
        return false; // the operator cancelled: nothing is dialled
    clearInput();
    m_port->write(QByteArrayLiteral("AT") + kTerminator);
    if (awaitAnswer("OK", kCommandAnswerSeconds, waitFirstSeconds, cancelled) != Answer::Expected)
        return false;
    m_port->write(QByteArrayLiteral("ATDT") + ToCp1252(number) + kTerminator);
    if (awaitAnswer("CONNECT", kConnectAnswerSeconds, waitFirstSeconds, cancelled) !=
        Answer::Expected)
        return false;
    m_number = number;
    return true;
}

// The modem is on the serial port of the connection settings.
void ModemLine::openPort(const ConnectionSettings& settings) {
    ApplyPortSettings(*m_port, settings);
    m_port->open();
    m_port->setInputMode(SerialPort::InputMode::Binary);
    m_port->setNullDiscard(false);
}

// Without the modem's "OK" to the escape it is not listening for "ATH":
// closing the port drops DTR, which hangs up as well.
void ModemLine::HangUp() {
    if (m_connected) {
        m_connected = false; // the tool's own hang-up is no loss to report
        Wait(guardSeconds);
        clearInput(); // what no window read is of no use now, and would hide the answer
        m_port->write(kEscape);
        if (awaitAnswer("OK", guardSeconds + kCommandAnswerSeconds, false, {}) ==
            Answer::Expected) {
            m_port->write(QByteArrayLiteral("ATH") + kTerminator);
            awaitAnswer("OK", kCommandAnswerSeconds, false, {});
        }
    }
    m_port->close();
    m_inbox.clear();
    m_tail.clear();
}

void ModemLine::EndSession() {
    HangUp();
    m_number.clear();
}

// Collects what the modem says, line by line, until a line is the expected
// answer (or starts with it: "CONNECT 9600"), a failure line comes, the time
// is up, the port is gone or the wait is cancelled.
ModemLine::Answer ModemLine::awaitAnswer(const QByteArray& expected, double seconds,
                                         double waitFirstSeconds,
                                         const std::function<bool()>& cancelled) {
    if (waitFirstSeconds > 0)
        Wait(waitFirstSeconds);
    const double start = Clock::MonotonicSeconds();
    while (true) {
        takeReceived();
        qsizetype end;
        while ((end = m_inbox.indexOf('\r')) >= 0 || (end = m_inbox.indexOf('\n')) >= 0) {
            const QByteArray line = m_inbox.left(end).trimmed();
            m_inbox.remove(0, end + 1);
            if (line.startsWith(expected))
                return Answer::Expected;
            if (kFailureLines.contains(line))
                return Answer::Failed;
        }
        if (Clock::MonotonicSeconds() - start > seconds || (cancelled && cancelled()) ||
            !m_port->isOpen())
            return Answer::None;
        Clock::AwaitEvents(seconds - (Clock::MonotonicSeconds() - start));
    }
}

// Moves what arrived into the inbox.  While connected the modem only speaks
// to say the carrier is gone; the search spans the pieces the bytes came in.
void ModemLine::takeReceived() {
    const QByteArray fresh = m_port->readAll();
    if (fresh.isEmpty())
        return;
    m_inbox += fresh;
    if (!m_connected)
        return;
    const QByteArray searched = m_tail + fresh;
    m_tail = searched.right(kNoCarrier.size());
    if (holdsNoCarrierLine(searched))
        endConnection(kCarrierLost);
    else
        emit received();
}

// The device going away is told whenever the port was open; a lost carrier
// only while connected (takeReceived).
void ModemLine::endConnection(const QString& report) {
    const bool wasConnected = std::exchange(m_connected, false);
    m_port->close();
    m_tail.clear();
    if (wasConnected)
        emit lost();
    Prompts::MsgBox(report, Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::kAppTitle);
}

void ModemLine::write(const QByteArray& bytes) {
    m_port->write(bytes);
}

QByteArray ModemLine::readAll() {
    takeReceived();
    return std::exchange(m_inbox, {});
}

int ModemLine::inBufferCount() {
    takeReceived();
    return int(m_inbox.size());
}

int ModemLine::outBufferCount() const {
    return m_port->outBufferCount();
}

void ModemLine::clearInput() {
    m_port->clearInput();
    m_inbox.clear();
    m_tail.clear();
}

ModemLine& Modem() {
    static ModemLine* line = new ModemLine; // lives as long as the program
    return *line;
}
