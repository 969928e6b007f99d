/*
 * Feeds the bytes from every transport to one simulated unit. Each Endpoint reports the bytes it
 * received. On modem lines the ModemDialogue answers first and passes the rest on. The line's
 * FrameReceiver then splits the bytes into frames. handleFrame applies restart and fault rules and
 * asks handleCommand for a reply, which sendReply shapes by the configured faults. m_activeLine
 * follows the last line that spoke, while m_replyFault and m_restartedAt carry state between these
 * steps.
 */
#include "Simulator.h"

#include "DeviceEndpoint.h"
#include "FdEndpoint.h"
#include "PtyPair.h"
#include "TcpListener.h"

#include <QSerialPort>

#include <utility>

namespace sim {

namespace {
constexpr int kTraceIntervalMs = 200;
constexpr quint8 kResetCode = 11;
} // namespace

// The clock starts here, so restart times, modem guard checks and trace timestamps are all
// milliseconds since construction.
Simulator::Simulator(QObject* parent) : QObject(parent), m_tcp(new TcpListener(this)) {
    connect(m_tcp, &TcpListener::clientConnected, this, &Simulator::attach);
    m_traceTimer.setInterval(kTraceIntervalMs);
    connect(&m_traceTimer, &QTimer::timeout, this, &Simulator::writeTraceLine);
    m_escapeTimer.setSingleShot(true);
    // A precise timer keeps escapeModem close to the modem's guard time after the last byte.
    m_escapeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_escapeTimer, &QTimer::timeout, this, &Simulator::escapeModem);
    m_clock.start();
}

// The endpoints must go before the ptys whose descriptors they watch.
Simulator::~Simulator() {
    // The endpoints are children of this object, and Qt would delete them only after the members,
    // m_ptys included, are gone. QPointer yields null for lines already deleted.
    for (const auto& line : m_serialLines)
        delete line.data();
}

bool Simulator::listenTcp(const QHostAddress& address, quint16 port) {
    if (m_tcp->listen(address, port))
        return true;
    m_error = m_tcp->errorString();
    return false;
}

quint16 Simulator::tcpPort() const {
    return m_tcp->port();
}

void Simulator::dropConnection() {
    m_tcp->dropClient();
}

QString Simulator::openPty() {
    // The pair lives in m_ptys as long as the simulator, so its own slave descriptor stays open.
    // Moving the unique_ptr leaves the pair in place, so the master fd just attached stays valid.
    auto pty = std::make_unique<PtyPair>();
    if (!pty->isOpen()) {
        m_error = pty->errorString();
        return {};
    }
    attachPtyMaster(pty->masterFd());
    m_ptys.push_back(std::move(pty));
    return m_ptys.back()->slavePath();
}

void Simulator::attachPtyMaster(int fd) {
    attachSerialLine(new FdEndpoint(fd, this));
}

bool Simulator::openSerial(const QString& path) {
    auto* port = new QSerialPort(path);
    if (!port->open(QIODevice::ReadWrite)) {
        m_error = port->errorString();
        delete port;
        return false;
    }
    // A vanished device floods errors while still "open": close it once.
    connect(port, &QSerialPort::errorOccurred, port, [port](QSerialPort::SerialPortError e) {
        // Other errors leave the port open.
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError)
            port->close();
    });
    attachSerialLine(new DeviceEndpoint(port, this));
    return true;
}

void Simulator::setModemMode(bool on) {
    // Kept for lines attached later. Lines already attached switch at once, and deleted ones are
    // skipped.
    m_modemMode = on;
    for (const auto& line : m_serialLines)
        if (line)
            line->modem = on;
}

void Simulator::dropCarrier() {
    // A pending escape is cancelled, so no escape answer follows the carrier loss.
    m_escapeTimer.stop();
    if (m_modemLine)
        m_modemLine->send(m_modem.dropCarrier());
}

void Simulator::clearRecords() {
    // Unit state and faults stay as they are; only the records that tests read are reset.
    m_modem.clearCommands();
    m_received.clear();
    m_sent.clear();
    m_receivedCounts.clear();
    m_rejected = 0;
    m_unheard = 0;
}

void Simulator::attachSerialLine(Endpoint* line) {
    // A line takes the modem mode that holds when it is attached.
    line->modem = m_modemMode;
    m_serialLines.append(line);
    attach(line);
}

void Simulator::attach(Endpoint* line) {
    // The newest line becomes active at once, so the trace moves to it before it has spoken.
    m_activeLine = line;
    connect(line, &Endpoint::received, this,
            [this, line](const QByteArray& bytes) { receive(line, bytes); });
}

void Simulator::receive(Endpoint* line, const QByteArray& bytes) {
    m_activeLine = line;
    if (line->modem)
        receiveOnModem(line, bytes);
    else
        receiveData(line, bytes);
}

// The modem answers its commands; what it passes on while online reaches the unit.
void Simulator::receiveOnModem(Endpoint* line, const QByteArray& bytes) {
    m_modemLine = line;
    // The answer goes back on the same line, and only the passed-on data reaches the frame
    // receiver. Each feed restarts or stops the guard timer, so escapeModem fires only after
    // guardMs passes with no further bytes.
    const ModemDialogue::Output out = m_modem.feed(bytes, m_clock.elapsed());
    line->send(out.answer);
    receiveData(line, out.data);
    if (m_modem.escapePending())
        m_escapeTimer.start(m_modem.guardMs);
    else
        m_escapeTimer.stop();
}

void Simulator::escapeModem() {
    if (m_modemLine)
        m_modemLine->send(m_modem.escape());
}

void Simulator::receiveData(Endpoint* line, const QByteArray& bytes) {
    FrameReceiver& receiver = line->receiver;
    receiver.feed(bytes);
    // The receiver's count is kept per line across calls, so only the increase is added to
    // m_rejected.
    const int rejectedBefore = receiver.rejectedCount();
    while (const auto frame = receiver.next())
        handleFrame(line, *frame);
    m_rejected += receiver.rejectedCount() - rejectedBefore;
}

// After it acknowledged a reset the unit hears nothing for resetQuietMs, or
// never again with the fault neverRestarts.
bool Simulator::restarting() {
    // Example: a reset acknowledged at 1000 ms with resetQuietMs 500. A frame at 1200 is unheard.
    // The first frame at 1500 or later clears m_restartedAt and is heard.
    if (!m_restartedAt)
        return false;
    if (m_faults.neverRestarts || m_clock.elapsed() - *m_restartedAt < m_state.resetQuietMs)
        return true;
    m_restartedAt.reset();
    return false;
}

void Simulator::handleFrame(Endpoint* line, const Frame& frame) {
    // Busy with one frame and holding as many as it can, the unit loses the next.
    if (restarting() || (m_faults.rxFrames >= 0 && line->pendingReplies() > m_faults.rxFrames)) {
        ++m_unheard;
        if (m_faults.hangUpWhileRestarting && line == m_tcp->client())
            line->close();
        return;
    }
    // Frames for other identifiers are recorded and signalled too, but they get no reply.
    m_received.append(frame);
    ++m_receivedCounts[frame.code()];
    emit frameReceived(frame);
    if (m_faults.dropAfterNextFrame && line == m_tcp->client()) {
        m_faults.dropAfterNextFrame = false;
        line->close();
        return;
    }
    if (frame.id() != m_state.identifier)
        return;
    // The fault is held in m_replyFault for sendReply to consume and is reset afterwards, so it
    // cannot reach a later reply. An Unheard fault leaves the frame recorded but unanswered.
    m_replyFault = takeFrameFault(frame.code());
    if (m_replyFault && m_replyFault->kind == FrameFault::Kind::Unheard)
        return;
    if (m_faults.ignoredWrites.contains(frame.code())) {
        // The command is acknowledged with its own code as payload. handleCommand is skipped, so
        // the state keeps its old value and afterReply does not run.
        sendReply(line, frame.id(), Reply{kAckCode, QByteArray(1, char(frame.code()))});
    } else if (const auto reply = handleCommand(m_state, frame.code(), frame.payload())) {
        sendReply(line, frame.id(), *reply);
        // Restart timing starts only when the reset got a reply.
        if (frame.code() == kResetCode)
            m_restartedAt = m_clock.elapsed();
        afterReply(line, frame.code());
    }
    m_replyFault.reset();
    // Runs after each frame for this identifier, so a command that switched debug starts or stops
    // the trace at once.
    followDebugMode();
}

// Counts the frame against every fault that waits for one of its command;
// the first that comes due is taken.
std::optional<FrameFault> Simulator::takeFrameFault(quint8 code) {
    std::optional<FrameFault> due;
    for (qsizetype i = 0; i < m_faults.frameFaults.size();) {
        FrameFault& fault = m_faults.frameFaults[i];
        // Each matching fault counts down, not only the taken one. A negative code matches any
        // command. Faults that come due while another is taken stay in the list, and since nth is
        // already at or below 0, the next matching frame takes them.
        if ((fault.code < 0 || fault.code == code) && --fault.nth <= 0 && !due) {
            due = m_faults.frameFaults.takeAt(i);
            continue;
        }
        ++i;
    }
    return due;
}

// The relay hangs up, or the unit falls silent, once a given command is answered.
void Simulator::afterReply(Endpoint* line, int code) {
    if (code == m_faults.closeAfterCommand && line == m_tcp->client())
        line->closeWhenSent();
    if (code == m_faults.silentAfterCommand)
        m_faults.silent = true;
}

void Simulator::sendReply(Endpoint* line, quint16 id, const Reply& reply) {
    // Silence, the dropReplies counter, the dropNthReply countdown and the replacement bytes are
    // checked in that order, each before the frame fault. Example: with dropNthReply 3 the first
    // two replies count it down to 1 and the third is swallowed.
    if (m_faults.silent)
        return;
    if (m_faults.dropReplies > 0) {
        --m_faults.dropReplies;
        return;
    }
    if (m_faults.dropNthReply > 0 && --m_faults.dropNthReply == 0)
        return;
    if (!m_faults.replaceReplies.isEmpty()) {
        line->send(m_faults.replaceReplies, m_faults.replyDelayMs);
        return;
    }
    using Kind = FrameFault::Kind;
    const std::optional<FrameFault> fault = std::exchange(m_replyFault, std::nullopt);
    const auto is = [&fault](Kind kind) { return fault && fault->kind == kind; };
    if (is(Kind::Dropped))
        return;
    QByteArray payload = reply.payload;
    if (is(Kind::Corrupt) && !payload.isEmpty()) {
        // Corrupt flips the low bit of the second payload byte, or of the only byte, and also
        // forces a bad CRC.
        const qsizetype at = payload.size() > 1 ? 1 : 0;
        payload[at] = char(payload[at] ^ 0x01);
    }
    const bool badCrc = m_faults.badCrc || is(Kind::Corrupt);
    const Frame frame = encodeFrame(is(Kind::Foreign) ? fault->id : id, reply.code, payload,
                                    badCrc ? CrcMode::Corrupt : CrcMode::Correct);
    // The intended frame is recorded. Noise, cuts and pieces change only the bytes that leave.
    m_sent.append(frame);
    emit frameSent(frame);
    QByteArray bytes = m_faults.noise + frame.wire;
    if (is(Kind::Cut))
        bytes.chop(3);
    const int late = is(Kind::Late) ? fault->ms : 0;
    // Example: 14 bytes with burstSize 5 leave as 5, 5 and 4 bytes. The first waits for the reply
    // delay or the round trip, each later piece waits burstGapMs, and last marks the final piece.
    const qsizetype piece = m_faults.burstSize > 0 ? m_faults.burstSize : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const bool last = at + piece >= bytes.size();
        if (at > 0)
            line->send(bytes.mid(at, piece), m_faults.burstGapMs, last);
        else if (m_faults.roundTripMs > 0)
            line->sendLatent(bytes.mid(at, piece), m_faults.roundTripMs + late,
                             m_faults.burstGapMs, last);
        else
            line->send(bytes.mid(at, piece), m_faults.replyDelayMs + late, last);
    }
    if (is(Kind::Duplicate))
        line->send(bytes, fault->ms);
}

void Simulator::followDebugMode() {
    if (m_state.debug && !m_traceTimer.isActive())
        m_traceTimer.start();
    else if (!m_state.debug)
        m_traceTimer.stop();
}

// Debug output is plain text, not framed, on the line the tool uses now.
void Simulator::writeTraceLine() {
    if (!m_activeLine)
        return;
    // Example line: "dbg: t=1234 state=run", then any debugText, then CR LF.
    QString line = QStringLiteral("dbg: t=%1 state=%2")
                       .arg(m_clock.elapsed())
                       .arg(m_state.running ? QStringLiteral("run") : QStringLiteral("idle"));
    if (!m_state.debugText.isEmpty())
        line += QLatin1Char(' ') + m_state.debugText;
    m_activeLine->send((line + QStringLiteral("\r\n")).toLatin1());
}

} // namespace sim
