#include "SendCommand.h"

#include "ConnectionFlags.h"
#include "PortChannel.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "link/Wait.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"

namespace {

const QString kProcedure = QStringLiteral("SendCommand");
const QString kNoFrame = QStringLiteral("Erro de comunicação, por favor repita a operação.");
constexpr double kConnectSeconds = 10.0;
constexpr std::uint8_t kReplyRefused = 255;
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
        if (Clock::MonotonicSeconds() - start > seconds)
            return false;
        Clock::PumpEventsAndRest();
    }
    return true;
}

// One send per field, each through calccks, so the wire carries the link frame.
void SendInPieces(Socket& socket, std::int16_t id, std::uint8_t cmd, std::int16_t size,
                  const QByteArray& Arr) {
    socket.sendData(Vetor(kFrameStart));
    for (const int field : {LoByte(id), HiByte(id), int(cmd), LoByte(size), HiByte(size)})
        socket.sendData(calccks(Vetor(std::uint8_t(field)), 1));
    if (size > 0)
        socket.sendData(calccks(Arr, size));
    // calccks only escapes the CRC bytes here: the register has served its purpose.
    const int crc = RunningCrc();
    socket.sendData(calccks(Vetor(std::uint8_t(LoByte(crc))), 1));
    socket.sendData(calccks(Vetor(std::uint8_t(HiByte(crc))), 1));
    socket.sendData(Vetor(kFrameEnd));
}

class Exchange {
public:
    Exchange(PortChannel& channel, Line line, int& bytesMsg, QByteArray& btNextMsg)
        : m_channel(channel), m_line(line), m_bytesMsg(bytesMsg), m_btNextMsg(btNextMsg) {}

    void Send(std::int16_t id, std::uint8_t cmd, std::int16_t size, const QByteArray& Arr) {
        if (m_line == Line::Serial) {
            m_channel.SendData(MontaComando(id, cmd, size, Arr));
            while (m_channel.OutBufferCount() > 0)
                Clock::PumpEventsAndRest();
            return;
        }
        // Not connected within the time: nothing goes out this attempt.
        if (ConnectedWithin(m_channel.socket(), kConnectSeconds))
            SendInPieces(m_channel.socket(), id, cmd, size, Arr);
    }

    void TakeReply(std::uint8_t& code) {
        if (Flags().ignoreAnswer) {
            if (Readable())
                ReadIntoBuffer();
            code = kReplyAck;
            return;
        }
        if (!Readable() || m_channel.InBufferCount() < kLeastReply) {
            code = 0;
            return;
        }
        ReadIntoBuffer();
        SearchReply(code);
    }

    void Discard() {
        if (m_line == Line::Serial)
            m_channel.DiscardInput();
        else if (Readable())
            m_channel.GetData();
    }

private:
    bool Readable() const {
        return m_line == Line::Serial || m_channel.socket().state() == Socket::kConnected;
    }

    void ReadIntoBuffer() {
        ExchangeBuffer() = m_channel.GetData();
        ExchangeCount() = int(ExchangeBuffer().size());
    }

    // Frames with codes below the acknowledgment are passed over; a 255 ends the search.
    void SearchReply(std::uint8_t& code) {
        ValidaPacote(ExchangeBuffer(), ExchangeCount(), m_bytesMsg, m_btNextMsg);
        if (m_bytesMsg < 0) {
            Prompts::MsgBox(kNoFrame);
            return;
        }
        code = std::uint8_t(m_btNextMsg.at(3));
        while (code != kReplyAck && code != kReplyRefused && m_bytesMsg >= 0) {
            ValidaPacote(ExchangeBuffer(), ExchangeCount(), m_bytesMsg, m_btNextMsg);
            if (m_bytesMsg >= 0)
                code = std::uint8_t(m_btNextMsg.at(3));
        }
    }

    PortChannel& m_channel;
    Line m_line;
    int& m_bytesMsg;
    QByteArray& m_btNextMsg;
};

bool Succeeded(std::uint8_t code) {
    return code == kReplyAck || code == kReplyAlternative;
}

} // namespace

QByteArray& ExchangeBuffer() {
    static QByteArray buffer;
    return buffer;
}

int& ExchangeCount() {
    static int count = 0;
    return count;
}

std::uint8_t SendCommand(PortChannel& channel, std::int16_t id, std::uint8_t cmd, std::int16_t size,
                         const QByteArray& Arr, int& bytesMsg, QByteArray& btNextMsg) {
    const ConnectionSettings& settings = channel.settings();
    const Line line = SelectedLine(settings.transport);
    bytesMsg = -1;
    if (line == Line::None)
        return 0;
    Exchange exchange(channel, line, bytesMsg, btNextMsg);
    std::uint8_t code = 0;
    for (int attempt = 0;;) {
        SetRunningCrc(0xFFFF);
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.Send(id, cmd, size, Arr); });
        Wait(settings.waitSeconds);
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.TakeReply(code); });
        if (Succeeded(code))
            break;
        ++attempt;
        Wait(settings.waitSeconds);
        Attempt(kProcedure, ReportVariant::LogAndBox, [&] { exchange.Discard(); });
        if (attempt > settings.retries)
            break;
    }
    return code;
}
