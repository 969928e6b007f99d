/*
 * Implements channel lines over a serial port, over a TCP socket looked up on each use, and over
 * the program's shared modem. Each line forwards its device's arrival signal as received and
 * reports the device going away as lost. The channel opens a line before traffic, then sends,
 * reads, counts and discards through it.
 */
#include "ChannelLines.h"

#include "ModemLine.h"
#include "PortChannel.h"
#include "PortSettings.h"
#include "link/ErrorLog.h"
#include "platform/Socket.h"

SerialLine::SerialLine(SerialPort& port, const PortChannelOptions& options, QObject* parent)
    : ChannelLine(parent), m_port(port), m_setsLineSettings(options.setsLineSettings),
      m_closesBeforeReconfiguring(options.closesSerialBeforeReconfiguring),
      m_inputMode(options.inputMode) {
    connect(&m_port, &SerialPort::received, this, &ChannelLine::received);
    // A failed port marks the line lost, which stops Send and makes IsOpen false until the next
    // Open clears the mark.
    connect(&m_port, &SerialPort::lineFailed, this, [this](const QString& report) {
        m_lost = true;
        emit lost(report);
    });
}

bool SerialLine::Open(const ConnectionSettings& settings) {
    // With this option an open port is closed, so the settings are applied and the port opened
    // afresh.
    if (m_closesBeforeReconfiguring && m_port.isOpen())
        m_port.close();
    try {
        if (m_setsLineSettings)
            ApplyPortSettings(m_port, settings);
        if (!m_port.isOpen())
            m_port.open();
    } catch (...) {
        // Any failure while applying settings or opening leaves the port closed and is rethrown to
        // the caller.
        if (m_port.isOpen())
            m_port.close();
        throw;
    }
    // Input mode and null discarding are set after every Open, whether or not the port was already
    // open.
    m_port.setInputMode(m_inputMode);
    m_port.setNullDiscard(false);
    m_lost = false;
    return true;
}

void SerialLine::Close() {
    if (m_port.isOpen())
        m_port.close();
}

void SerialLine::Send(const QByteArray& bytes) {
    if (!m_lost)
        m_port.write(bytes);
}

QByteArray SerialLine::Read() {
    return m_port.readAll();
}

int SerialLine::InCount() {
    return m_port.inBufferCount();
}

bool SerialLine::IsOpen() {
    return m_port.isOpen() && !m_lost;
}

int SerialLine::OutCount() {
    return m_port.outBufferCount();
}

void SerialLine::Discard() {
    m_port.clearInput();
}

namespace {

// A connection attempt's fault as the operator reads it.
QString ConnectionFault(int number, const QString& description, const QString& address) {
    switch (number) {
    case Socket::kRefused:
        return QStringLiteral("conexão recusada em %1").arg(address);
    case Socket::kHostNotFound:
        return QStringLiteral("servidor não encontrado: %1").arg(address);
    case Socket::kTimedOut:
        return QStringLiteral("sem resposta do servidor %1").arg(address);
    default:
        break;
    }
    return QStringLiteral("%1: %2").arg(address, description);
}

} // namespace

TcpLine::TcpLine(std::function<Socket&()> socket, bool closesBeforeConnecting, QObject* parent)
    : ChannelLine(parent), m_socketOf(std::move(socket)),
      m_closesBeforeConnecting(closesBeforeConnecting) {}

// The socket is looked up afresh: the main window may hand over its own later.
bool TcpLine::Open(const ConnectionSettings& settings) {
    Socket& socket = m_socketOf();
    // Signals are reconnected only when a different socket is handed out, so repeated Opens on the
    // same socket do not connect them twice.
    if (m_socket != &socket) {
        disconnect(m_arrivals);
        disconnect(m_closed);
        disconnect(m_errors);
        m_socket = &socket;
        m_arrivals = connect(m_socket, &Socket::dataArrival, this, &ChannelLine::received);
        // A relay that hangs up is no fault to show: the command opens the
        // connection again before its next run.  The log keeps it.
        m_closed = connect(m_socket, &Socket::closedByPeer, this, [this] {
            LogError(QStringLiteral("TcpLine: conexão encerrada pelo servidor ") + m_address);
            emit lost(QString());
        });
        m_errors = connect(m_socket, &Socket::errorOccurred, this,
                           [this](int number, const QString& description) {
                               // A socket error is kept as the line's Fault, to be read later,
                               // instead of being emitted.
                               m_fault = ConnectionFault(number, description, m_address);
                           });
    }
    // Clearing the fault before connecting makes Fault report only errors from this attempt.
    m_fault.clear();
    m_address = settings.host.trimmed() + QLatin1Char(':') + settings.hostPort.trimmed();
    if (m_closesBeforeConnecting)
        socket.close();
    socket.connectTo(settings.host, settings.hostPort);
    // True once the connection is started; IsOpen tells afterwards whether the socket is still not
    // closed.
    return true;
}

void TcpLine::Close() {
    m_socketOf().close();
}

void TcpLine::Send(const QByteArray& bytes) {
    m_socketOf().sendData(bytes);
}

QByteArray TcpLine::Read() {
    return m_socketOf().getData();
}

int TcpLine::InCount() {
    return m_socketOf().bytesReceived();
}

bool TcpLine::IsOpen() {
    // Any state other than closed counts as open.
    return m_socketOf().state() != Socket::kClosed;
}

void TcpLine::Discard() {
    Socket& socket = m_socketOf();
    // Unread data is fetched and dropped, and only on a connected socket.
    if (socket.state() == Socket::kConnected)
        socket.getData();
}

ModemLink::ModemLink(bool waitsFirst, QObject* parent)
    : ChannelLine(parent), m_waitsFirst(waitsFirst) {
    connect(&Modem(), &ModemLine::received, this, &ChannelLine::received);
    connect(&Modem(), &ModemLine::lost, this, [this] { emit lost(QString()); });
}

bool ModemLink::Open(const ConnectionSettings& settings) {
    // Dials with the abort check given by setAbortCheck, which is empty until one is set.
    return Modem().Connect(settings, m_waitsFirst, m_abortCheck);
}

// Nothing goes to a modem that is not connected.
void ModemLink::Send(const QByteArray& bytes) {
    if (Modem().isConnected())
        Modem().write(bytes);
}

QByteArray ModemLink::Read() {
    return Modem().readAll();
}

int ModemLink::InCount() {
    return Modem().inBufferCount();
}

bool ModemLink::IsOpen() {
    return Modem().isConnected();
}

int ModemLink::OutCount() {
    return Modem().outBufferCount();
}

void ModemLink::Discard() {
    Modem().clearInput();
}
