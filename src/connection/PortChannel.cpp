#include "PortChannel.h"

#include "MainWindowPorts.h"
#include "ModemLine.h"
#include "PortSettings.h"
#include "frmProperties.h"
#include "link/Failure.h"
#include "link/Numbers.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QLineEdit>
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
    : QObject(parent), m_options(options), m_serial(new SerialPort(this)),
      m_socket(new Socket(this)) {
    connect(m_serial, &SerialPort::lineFailed, this, &PortChannel::serialLineFailed);
    connect(&Modem(), &ModemLine::lost, this, [this] {
        if (Working() && SelectedTransport() == Transport::Modem)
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

PortChannel::Transport PortChannel::SelectedTransport() {
    const frmProperties& p = Properties();
    if (p.ckEnableSerial->isChecked())
        return Transport::Serial;
    if (p.ckEnableTCP->isChecked())
        return Transport::Tcp;
    if (p.ckEnableModem->isChecked())
        return Transport::Modem;
    return Transport::None;
}

Socket& PortChannel::tcpSocket() {
    return m_options.usesMainWindowSocket ? MainWindowSocket() : *m_socket;
}

bool PortChannel::OpenPort() {
    const Transport transport = SelectedTransport();
    try {
        switch (transport) {
        case Transport::Serial:
            openSerial();
            m_serialLost = false;
            return m_inUse = true;
        case Transport::Tcp:
            connectSocket();
            return m_inUse = true;
        case Transport::Modem:
            return m_inUse = Modem().Connect(m_options.modemWaits, m_abortCheck);
        case Transport::None:
            break;
        }
        return false;
    } catch (const Failure& f) {
        if (transport == Transport::Serial && m_serial->isOpen())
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
        ApplyPortSettings(*m_serial);
    if (!m_serial->isOpen())
        m_serial->open();
    m_serial->setInputMode(m_options.inputMode);
    m_serial->setNullDiscard(false);
}

void PortChannel::connectSocket() {
    Socket& socket = tcpSocket();
    if (m_options.closesSocketBeforeConnecting)
        socket.close();
    socket.connectTo(Properties().txtHostIp->text(), Properties().txtHostPort->text());
}

void PortChannel::ClosePort() {
    m_inUse = false;
    switch (SelectedTransport()) {
    case Transport::Serial:
        if (m_serial->isOpen())
            m_serial->close();
        break;
    case Transport::Tcp:
        tcpSocket().close();
        break;
    case Transport::Modem:
    case Transport::None:
        break;
    }
}

// Nothing goes to a device already reported gone, or to a modem not connected.
void PortChannel::SendData(const QByteArray& frame) {
    switch (SelectedTransport()) {
    case Transport::Serial:
        if (!m_serialLost)
            m_serial->write(frame);
        break;
    case Transport::Modem:
        if (Modem().isConnected())
            Modem().write(frame);
        break;
    case Transport::Tcp:
        tcpSocket().sendData(frame);
        break;
    case Transport::None:
        break;
    }
}

QByteArray PortChannel::GetData() {
    switch (SelectedTransport()) {
    case Transport::Serial:
        return m_serial->readAll();
    case Transport::Modem:
        return Modem().readAll();
    case Transport::Tcp:
        return tcpSocket().getData();
    case Transport::None:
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
    case Transport::Serial:
        count = m_serial->inBufferCount();
        break;
    case Transport::Modem:
        count = Modem().inBufferCount();
        break;
    case Transport::Tcp:
        count = tcpSocket().bytesReceived();
        break;
    case Transport::None:
        break;
    }
    return ToInt16(count);
}

int PortChannel::OutBufferCount() {
    switch (SelectedTransport()) {
    case Transport::Serial:
        return m_serial->outBufferCount();
    case Transport::Modem:
        return Modem().outBufferCount();
    default:
        return 0;
    }
}

void PortChannel::DiscardInput() {
    switch (SelectedTransport()) {
    case Transport::Serial:
        m_serial->clearInput();
        break;
    case Transport::Modem:
        Modem().clearInput();
        break;
    case Transport::Tcp:
        if (tcpSocket().state() == Socket::kConnected)
            tcpSocket().getData();
        break;
    case Transport::None:
        break;
    }
}
