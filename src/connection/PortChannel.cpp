#include "PortChannel.h"

#include "MainWindowPorts.h"
#include "ModemLine.h"
#include "PortSettings.h"
#include "link/Failure.h"
#include "link/Numbers.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"
#include "platform/Text.h"

#include <QWidget>

PortChannelOptions PortChannelOptions::CommandRunner() {
    PortChannelOptions o;
    o.closesSocketBeforeConnecting = true;
    return o;
}

PortChannelOptions PortChannelOptions::SignalMonitor() {
    return {};
}

PortChannelOptions PortChannelOptions::Debugger() {
    PortChannelOptions o;
    o.inputMode = SerialPort::InputMode::Text;
    o.usesMainWindowSocket = true;
    return o;
}

PortChannelOptions PortChannelOptions::PollingWindow() {
    PortChannelOptions o;
    o.setsLineSettings = false;
    o.closesSerialBeforeReconfiguring = true;
    o.modemWaits = true;
    return o;
}

PortChannel::PortChannel(PortChannelOptions options, QObject* parent)
    : Transport(parent), m_options(options), m_serial(new SerialPort(this)),
      m_socket(new Socket(this)) {
    connect(m_serial, &SerialPort::lineFailed, this, &PortChannel::serialLineFailed);
    connect(m_serial, &SerialPort::received, this, &Transport::readyRead);
    connect(m_socket, &Socket::dataArrival, this, &Transport::readyRead);
    connect(&Modem(), &ModemLine::received, this, [this] {
        if (Working() && SelectedTransport() == TransportKind::Modem)
            emit readyRead();
    });
    connect(&Modem(), &ModemLine::lost, this, [this] {
        if (Working() && SelectedTransport() == TransportKind::Modem)
            emit lineLost();
    });
}

// Told only while the window works on the line: a port left open by a
// window that is done (or hidden by a cancel) just stays closed until the next
// OpenPort, which reports a device still missing.
void PortChannel::serialLineFailed(const QString& report) {
    m_serialLost = true;
    if (!Working())
        return;
    emit lineLost();
    Prompts::MsgBox(report, Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::kAppTitle);
}

bool PortChannel::Working() const {
    const auto* window = qobject_cast<const QWidget*>(parent());
    return m_inUse && (!window || window->isVisible());
}

Socket& PortChannel::tcpSocket() {
    return m_options.usesMainWindowSocket ? MainWindowSocket() : *m_socket;
}

bool PortChannel::OpenPort() {
    const TransportKind transport = SelectedTransport();
    try {
        switch (transport) {
        case TransportKind::Serial:
            openSerial();
            m_serialLost = false;
            return m_inUse = true;
        case TransportKind::Tcp:
            connectSocket();
            return m_inUse = true;
        case TransportKind::Modem:
            return m_inUse = Modem().Connect(m_settings, m_options.modemWaits, m_abortCheck);
        case TransportKind::None:
            break;
        }
        return false;
    } catch (const Failure& f) {
        if (transport == TransportKind::Serial && m_serial->isOpen())
            m_serial->close();
        Prompts::MsgBox(f.description(), Prompts::Buttons::Ok, Prompts::Icon::None,
                        Prompts::kAppTitle);
        return false;
    }
}

void PortChannel::openSerial() {
    if (m_options.closesSerialBeforeReconfiguring && m_serial->isOpen())
        m_serial->close();
    if (m_options.setsLineSettings)
        ApplyPortSettings(*m_serial, m_settings);
    if (!m_serial->isOpen())
        m_serial->open();
    m_serial->setInputMode(m_options.inputMode);
    m_serial->setNullDiscard(false);
}

void PortChannel::connectSocket() {
    Socket& socket = tcpSocket();
    if (m_options.closesSocketBeforeConnecting)
        socket.close();
    socket.connectTo(m_settings.host, m_settings.hostPort);
}

void PortChannel::ClosePort() {
    m_inUse = false;
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        if (m_serial->isOpen())
            m_serial->close();
        break;
    case TransportKind::Tcp:
        tcpSocket().close();
        break;
    case TransportKind::Modem:
    case TransportKind::None:
        break;
    }
}

// Nothing goes to a device already reported gone, or to a modem not connected.
void PortChannel::SendData(const QByteArray& frame) {
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        if (!m_serialLost)
            m_serial->write(frame);
        break;
    case TransportKind::Modem:
        if (Modem().isConnected())
            Modem().write(frame);
        break;
    case TransportKind::Tcp:
        tcpSocket().sendData(frame);
        break;
    case TransportKind::None:
        break;
    }
}

QByteArray PortChannel::GetData() {
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        return m_serial->readAll();
    case TransportKind::Modem:
        return Modem().readAll();
    case TransportKind::Tcp:
        return tcpSocket().getData();
    case TransportKind::None:
        break;
    }
    return {};
}

QString PortChannel::GetText() {
    return FromCp1252(GetData());
}

int PortChannel::InBufferCount() {
    int count = 0;
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        count = m_serial->inBufferCount();
        break;
    case TransportKind::Modem:
        count = Modem().inBufferCount();
        break;
    case TransportKind::Tcp:
        count = tcpSocket().bytesReceived();
        break;
    case TransportKind::None:
        break;
    }
    return ToInt16(count);
}

int PortChannel::OutBufferCount() {
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        return m_serial->outBufferCount();
    case TransportKind::Modem:
        return Modem().outBufferCount();
    default:
        return 0;
    }
}

void PortChannel::DiscardInput() {
    switch (SelectedTransport()) {
    case TransportKind::Serial:
        m_serial->clearInput();
        break;
    case TransportKind::Modem:
        Modem().clearInput();
        break;
    case TransportKind::Tcp:
        if (tcpSocket().state() == Socket::kConnected)
            tcpSocket().getData();
        break;
    case TransportKind::None:
        break;
    }
}
