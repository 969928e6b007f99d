#include "PortChannel.h"

#include "MainWindowPorts.h"
#include "frmProperties.h"
#include "link/Failure.h"
#include "link/Numbers.h"
#include "link/Wait.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

const QByteArray kModemTerminator = QByteArrayLiteral("\r");

// The answers after which a modem will not say "OK" or "CONNECT" any more.
const QByteArrayList kModemFailureLines = {"ERROR", "NO CARRIER", "BUSY", "NO DIALTONE",
                                           "NO ANSWER"};

QString parityLetter(int listPosition) {
    switch (listPosition) {
    case 0:
        return QStringLiteral("N");
    case 1:
        return QStringLiteral("E");
    case 2:
        return QStringLiteral("O");
    default:
        return {};
    }
}

} // namespace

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
      m_socket(new Socket(this)) {}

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
            return true;
        case Transport::Tcp:
            connectSocket();
            return true;
        case Transport::Modem:
            return dialModem();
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
    const frmProperties& p = Properties();
    if (m_options.closesSerialBeforeReconfiguring && m_serial->isOpen())
        m_serial->close();
    if (m_options.setsLineSettings) {
        m_serial->setCommPort(p.cboPort->currentData().toInt());
        m_serial->setSettings(p.cboSpeed->currentText() + QLatin1Char(',') +
                              parityLetter(p.cboParity->currentIndex()) + QStringLiteral(",8,1"));
    }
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

bool PortChannel::dialModem() {
    if (!m_serial->isOpen())
        m_serial->open();
    m_serial->setInputMode(SerialPort::InputMode::Binary);
    m_serial->setNullDiscard(false);
    const QString number = Prompts::InputBox(kModemNumberPrompt);
    if (number.isEmpty())
        return false; // the operator cancelled: nothing is dialled
    m_serial->write(QByteArrayLiteral("AT") + kModemTerminator);
    if (awaitModemAnswer("OK", kModemCommandAnswerSeconds) != ModemAnswer::Expected)
        return false;
    m_serial->write(QByteArrayLiteral("ATDT") + ToCp1252(number) + kModemTerminator);
    return awaitModemAnswer("CONNECT", kModemConnectAnswerSeconds) == ModemAnswer::Expected;
}

// Collects what the modem says, line by line, until a line is the expected
// answer (or starts with it: "CONNECT 9600"), a failure line comes, the time
// is up or the window is cancelled.  Windows with modem waits first wait the
// reply wait, as the unit's answer takes its time on a slow line.
PortChannel::ModemAnswer PortChannel::awaitModemAnswer(const QByteArray& expected, double seconds) {
    if (m_options.modemWaits)
        Wait(LeadingNumber(Properties().txtWait->text()));
    const double start = Clock::MonotonicSeconds();
    QByteArray pending;
    while (true) {
        pending += m_serial->readAll();
        qsizetype end;
        while ((end = pending.indexOf('\r')) >= 0 || (end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith(expected))
                return ModemAnswer::Expected;
            if (kModemFailureLines.contains(line))
                return ModemAnswer::Failed;
        }
        if (Clock::MonotonicSeconds() - start > seconds || (m_abortCheck && m_abortCheck()) ||
            !m_serial->isOpen())
            return ModemAnswer::None;
        Clock::PumpEventsAndRest();
    }
}

void PortChannel::ClosePort() {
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

void PortChannel::SendData(const QByteArray& frame) {
    switch (SelectedTransport()) {
    case Transport::Serial:
    case Transport::Modem:
        m_serial->write(frame);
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
    case Transport::Modem:
        return m_serial->readAll();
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
    case Transport::Modem:
        count = m_serial->inBufferCount();
        break;
    case Transport::Tcp:
        count = tcpSocket().bytesReceived();
        break;
    case Transport::None:
        break;
    }
    return ToInt16(count);
}
