#include "SendCommand.h"

#include "PortChannel.h"
#include "link/Commands.h"
#include "link/ErrorLog.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "link/Wait.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"

#include <QList>

#include <optional>
#include <utility>

namespace {

const QString kProcedure = QStringLiteral("SendCommand");
const QString kNoFrame = QStringLiteral("Erro de comunicação, por favor repita a operação.");
constexpr double kConnectSeconds = 10.0;
// A serial line that does not take its bytes (flow control held off, a modem
// stuck) is not waited for longer than this.
constexpr double kDrainSeconds = 10.0;
constexpr int kLeastReply = 4;

enum class Line { None, Serial, Tcp };

// The same choice as the channel's: a modem talks over the serial port.
Line SelectedLine(TransportKind transport) {
    switch (transport) {
    case TransportKind::Serial:
    case TransportKind::Modem:
        return Line::Serial;
    case TransportKind::Tcp:
        return Line::Tcp;
    case TransportKind::None:
        break;
    }
    return Line::None;
}

bool ConnectedWithin(Socket& socket, double seconds) {
    const double start = Clock::MonotonicSeconds();
    while (socket.state() != Socket::kConnected) {
        const double elapsed = Clock::MonotonicSeconds() - start;
        if (elapsed > seconds)
            return false;
        Clock::AwaitEvents(seconds - elapsed);
    }
    return true;
}

// The frame as the relay path sends it, one send per field: the start byte,
// the identifier, code and length bytes one by one, the payload in one piece,
// the two CRC bytes and the end byte.  An escape stays with the byte it escapes.
QList<QByteArray> FieldPieces(const QByteArray& frame) {
    constexpr qsizetype kHead = 6; // start byte, identifier, code, length
    constexpr qsizetype kTail = 3; // CRC and end byte
    QList<QByteArray> fields;
    for (qsizetype i = 0; i < frame.size(); i += fields.last().size())
        fields.append(frame.mid(i, std::uint8_t(frame[i]) == kFrameEscape ? 2 : 1));
    QList<QByteArray> pieces = fields.first(kHead);
    const QByteArray payload = fields.sliced(kHead, fields.size() - kHead - kTail).join();
    if (!payload.isEmpty())
        pieces.append(payload);
    return pieces + fields.last(kTail);
}

bool Succeeded(std::uint8_t code) {
    return code == Reply::kAck || code == Reply::kAlternative;
}

// The code the reply search settles on: frames of another unit and frames
// with codes below the acknowledgment are passed over, and a 255 ends the
// search.  Nothing when the buffer holds no frame of the unit.  The search
// that takes the reply logs what it passes over; the looks before it do not.
std::optional<std::uint8_t> SearchCode(std::int16_t id, QByteArray& buffer, int& count,
                                       int& bytesMsg, QByteArray& btNextMsg, bool log) {
    std::optional<std::uint8_t> code;
    for (ValidaPacote(buffer, count, bytesMsg, btNextMsg); bytesMsg >= 0;
         ValidaPacote(buffer, count, bytesMsg, btNextMsg)) {
        if (FrameIdentifier(btNextMsg) != std::uint16_t(id)) {
            if (log)
                LogDroppedReply(kProcedure, QStringLiteral("da unidade %1, esperada a %2")
                                                .arg(FrameIdentifier(btNextMsg))
                                                .arg(std::uint16_t(id)));
            continue;
        }
        code = std::uint8_t(btNextMsg.at(3));
        if (*code == Reply::kAck || *code == Reply::kRefused)
            break;
    }
    return code;
}

class Exchange {
public:
    Exchange(PortChannel& channel, Line line, std::int16_t id, int& bytesMsg, QByteArray& btNextMsg,
             ExchangeReceived& received)
        : m_channel(channel), m_line(line), m_id(id),
          m_ignoresAnswer(channel.settings().exchangeIgnoresAnswer), m_bytesMsg(bytesMsg),
          m_btNextMsg(btNextMsg), m_received(received) {
        m_connections = {
            QObject::connect(&channel, &Transport::readyRead, [this] { m_arrivals = true; }),
            QObject::connect(&channel, &Transport::lineLost, [this] { m_lost = true; })};
    }
    ~Exchange() {
        for (const QMetaObject::Connection& c : m_connections)
            QObject::disconnect(c);
    }

    bool LineLost() const { return m_lost; }

    void Send(std::uint8_t cmd, std::int16_t size, const QByteArray& Arr) {
        if (m_line == Line::Serial) {
            m_channel.SendData(
                MontaComando(m_id, cmd, size, Arr, m_channel.settings().bypassChecksum));
            const double start = Clock::MonotonicSeconds();
            for (double elapsed = 0.0;
                 m_channel.OutBufferCount() > 0 && !m_lost && elapsed <= kDrainSeconds;
                 elapsed = Clock::MonotonicSeconds() - start)
                Clock::AwaitEvents(kDrainSeconds - elapsed);
            return;
        }
        // Not connected within the time: nothing goes out this attempt.
        if (!ConnectedWithin(m_channel.socket(), kConnectSeconds))
            return;
        // The relay path always carries the computed CRC, whatever "Bypass Checksum" says.
        for (const QByteArray& piece : FieldPieces(MontaComando(m_id, cmd, size, Arr, false)))
            m_channel.SendData(piece);
    }

    // The reply wait: its whole length with tick pacing or ignore-answer,
    // else until what arrived settles the exchange or the line is lost.
    void AwaitReply(double seconds, Pacing pacing) {
        if (pacing == Pacing::Ticks || m_ignoresAnswer) {
            Wait(seconds);
            return;
        }
        const double start = Clock::MonotonicSeconds();
        for (double elapsed = 0.0; elapsed <= seconds && !m_lost;
             elapsed = Clock::MonotonicSeconds() - start) {
            Clock::AwaitEvents(seconds - elapsed);
            if (std::exchange(m_arrivals, false) && Settled())
                return;
        }
    }

    void TakeReply(std::uint8_t& code) {
        if (m_ignoresAnswer) {
            if (Readable())
                ReadIntoBuffer();
            code = Reply::kAck;
            return;
        }
        if (!Readable() || m_arrived.size() + m_channel.InBufferCount() < kLeastReply) {
            code = 0;
            return;
        }
        ReadIntoBuffer();
        const std::optional<std::uint8_t> found =
            SearchCode(m_id, m_received.buffer, m_received.count, m_bytesMsg, m_btNextMsg, true);
        if (found)
            code = *found;
        else
            Prompts::MsgBox(kNoFrame);
    }

    void Discard() {
        m_arrived.clear();
        if (m_line == Line::Serial)
            m_channel.DiscardInput();
        else if (Readable())
            m_channel.GetData();
    }

private:
    bool Readable() const {
        return m_line == Line::Serial || m_channel.socket().state() == Socket::kConnected;
    }

    // What has arrived so far holds a reply that ends the search: the
    // acknowledgment, the alternative code or a refusal.
    bool Settled() {
        if (Readable())
            m_arrived += m_channel.GetData();
        QByteArray buffer = m_arrived;
        int count = int(buffer.size());
        int bytesMsg = -1;
        QByteArray frame;
        const std::optional<std::uint8_t> code =
            SearchCode(m_id, buffer, count, bytesMsg, frame, false);
        return code && (Succeeded(*code) || *code == Reply::kRefused);
    }

    void ReadIntoBuffer() {
        m_received.buffer = std::exchange(m_arrived, {}) + m_channel.GetData();
        m_received.count = int(m_received.buffer.size());
    }

    PortChannel& m_channel;
    Line m_line;
    std::int16_t m_id;
    bool m_ignoresAnswer;
    int& m_bytesMsg;
    QByteArray& m_btNextMsg;
    ExchangeReceived& m_received;
    QByteArray m_arrived; // read while the reply was awaited
    bool m_arrivals = false;
    bool m_lost = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

std::uint8_t SendCommand(PortChannel& channel, std::int16_t id, std::uint8_t cmd, std::int16_t size,
                         const QByteArray& Arr, int& bytesMsg, QByteArray& btNextMsg,
                         ExchangeReceived& received) {
    const ConnectionSettings& settings = channel.settings();
    const Line line = SelectedLine(settings.transport);
    bytesMsg = -1;
    if (line == Line::None)
        return 0;
    Exchange exchange(channel, line, id, bytesMsg, btNextMsg, received);
    std::uint8_t code = 0;
    for (int attempt = 0;;) {
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.Send(cmd, size, Arr); });
        exchange.AwaitReply(settings.waitSeconds, settings.pacing);
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.TakeReply(code); });
        if (Succeeded(code) || exchange.LineLost())
            break;
        ++attempt;
        Wait(settings.waitSeconds);
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.Discard(); });
        if (attempt > settings.retries)
            break;
    }
    return code;
}
