/*
 * Carries one window's traffic over whichever line OpenPort picks for the transport kind, and
 * passes the lines' signals back to the window. The constructor builds all four lines up front.
 * Each line forwards received only while it is the current line, and a loss is reported only while
 * the window works on it. OpenPort takes the unit's lock before opening the line, turning a busy
 * unit or a thrown Failure into a shown message and a stored fault. ClosePort releases the lock,
 * and every byte sent, read or discarded passes through the frame tap.
 */
#include "PortChannel.h"

#include "ChannelLines.h"
#include "MainWindowPorts.h"
#include "link/ErrorLog.h"
#include "link/Failure.h"
#include "link/Numbers.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "platform/UnitLock.h"

#include <QWidget>

PortChannelOptions PortChannelOptions::CommandRunner() {
    PortChannelOptions o;
    o.closesSocketBeforeConnecting = true;
    return o;
}

// All defaults apply: binary input, the line settings applied, no socket closing and no modem
// wait.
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
      m_socket(new Socket(this)), m_none(new NoLine(this)),
      m_serialLine(new SerialLine(*m_serial, m_options, this)),
      m_tcpLine(new TcpLine([this]() -> Socket& { return tcpSocket(); },
                            m_options.closesSocketBeforeConnecting, this)),
      m_modemLink(new ModemLink(m_options.modemWaits, this)), m_line(m_none) {
    // The cast gives the braced list one element type, since the modem link is held as a ModemLink
    // pointer.
    for (ChannelLine* line :
         {m_none, m_serialLine, m_tcpLine, static_cast<ChannelLine*>(m_modemLink)}) {
        connect(line, &ChannelLine::received, this, [this, line] {
            // Lines that are not current stay connected, so their arrivals are dropped here
            // instead of reaching the window.
            if (line == m_line)
                emit readyRead();
        });
        connect(line, &ChannelLine::lost, this,
                [this, line](const QString& report) { lineGone(line, report); });
    }
}

void PortChannel::setAbortCheck(std::function<bool()> check) {
    m_modemLink->setAbortCheck(std::move(check));
}

// Told only while the window works on the line: a port left open by a
// window that is done (or hidden by a cancel) just stays closed until the next
// OpenPort, which reports a device still missing.
void PortChannel::lineGone(ChannelLine* line, const QString& report) {
    if (line != m_line || !Working())
        return;
    emit lineLost();
    if (!report.isEmpty())
        Prompts::MsgBox(report, Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::kAppTitle);
}

bool PortChannel::Working() const {
    const auto* window = qobject_cast<const QWidget*>(parent());
    // A channel without a widget parent counts as working whenever it is in use.
    return m_inUse && (!window || window->isVisible());
}

Socket& PortChannel::tcpSocket() {
    return m_options.usesMainWindowSocket ? MainWindowSocket() : *m_socket;
}

ChannelLine* PortChannel::LineFor(TransportKind transport) const {
    switch (transport) {
    case TransportKind::Serial:
        return m_serialLine;
    case TransportKind::Tcp:
        return m_tcpLine;
    case TransportKind::Modem:
        return m_modemLink;
    case TransportKind::None:
        break;
    }
    return m_none;
}

// The line is chosen here, once, and serves every operation until the next OpenPort.
bool PortChannel::OpenPort() {
    // m_line is set before anything can fail, so LineFault and ClosePort act on the newly chosen
    // line even after a refused open.
    m_line = LineFor(m_settings.transport);
    m_openFault.clear();
    // The lock is taken before the line is opened, so a unit busy elsewhere never has its port
    // opened here.
    if (const std::optional<QString> busy = TakeUnitLock()) {
        m_openFault = *busy;
        Prompts::MsgBox(*busy, Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::kAppTitle);
        return m_inUse = false;
    }
    try {
        return m_inUse = m_line->Open(m_settings);
    } catch (const Failure& f) {
        m_openFault = f.description();
        Prompts::MsgBox(f.description(), Prompts::Buttons::Ok, Prompts::Icon::None,
                        Prompts::kAppTitle);
        return m_inUse = false;
    }
}

QString PortChannel::LineFault() const {
    // A fault from OpenPort, such as a busy unit or a thrown Failure, takes precedence over the
    // line's own fault.
    return m_openFault.isEmpty() ? m_line->Fault() : m_openFault;
}

bool PortChannel::LineOpen() const {
    return m_inUse && m_line->IsOpen();
}

void PortChannel::ClosePort() {
    m_inUse = false;
    m_line->Close();
    m_tap.closed();
    // The lock is released only after the line is closed.
    m_unitLock.reset();
}

std::optional<QString> PortChannel::TakeUnitLock() {
    // Any lock from an earlier open is dropped before a new one is tried.
    m_unitLock.reset();
    // With no unit named or no transport there is nothing to lock, and the open is not refused.
    if (m_unitId < 0 || m_settings.transport == TransportKind::None)
        return std::nullopt;
    const QString line = LineAddress(m_settings);
    // The key pairs the line with the unit: for unit 7 it is the LineAddress text, a newline and
    // "7". The same unit on another line locks separately.
    const UnitLock::Taken taken =
        UnitLock::Take(line + QLatin1Char('\n') + QString::number(m_unitId));
    // A lock that cannot even be tried guards nothing, and stops nothing either.
    if (!taken.fault.isEmpty())
        LogError(QStringLiteral("PortChannel: trava da unidade: %1").arg(taken.fault));
    // When the lock attempt itself faulted, the open goes ahead with whatever lock came back.
    if (taken.lock || !taken.fault.isEmpty()) {
        m_unitLock = taken.lock;
        return std::nullopt;
    }
    // A refusal happens only when there is no lock and no fault. A holder process number of 0 or
    // less is shown as "desconhecido".
    return QStringLiteral("A unidade %1 em %2 já está em uso por outro comando (processo %3).")
        .arg(m_unitId)
        .arg(line,
             taken.holder > 0 ? QString::number(taken.holder) : QStringLiteral("desconhecido"));
}

// Logged once the line took the bytes: a send that fails, or a channel with
// no transport ticked, puts nothing on the wire.
void PortChannel::SendData(const QByteArray& frame) {
    m_line->Send(frame);
    // The empty line is left out of the frame log because it puts nothing on the wire.
    if (m_line != m_none)
        m_tap.sent(frame);
}

QByteArray PortChannel::GetData() {
    const QByteArray bytes = m_line->Read();
    m_tap.received(bytes);
    return bytes;
}

QString PortChannel::GetText() {
    return FromCp1252(GetData());
}

int PortChannel::InBufferCount() {
    return ToInt16(m_line->InCount());
}

int PortChannel::OutBufferCount() {
    return m_line->OutCount();
}

void PortChannel::DiscardInput() {
    m_line->Discard();
    m_tap.inputDiscarded();
}
