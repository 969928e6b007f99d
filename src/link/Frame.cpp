#include "Frame.h"

#include "ErrorLog.h"
#include "Report.h"

#include <algorithm>

namespace {

int g_runningCrc = 0xFFFF;
std::function<bool()> g_bypassChecksum;

std::uint8_t byteAt(const QByteArray& bytes, int i) {
    if (i < 0 || i >= bytes.size())
        throw Failure::subscript();
    return static_cast<std::uint8_t>(bytes[i]);
}

bool needsEscape(std::uint8_t b) {
    return b == kFrameEscape || b == kFrameStart || b == kFrameEnd;
}

void appendEscaped(std::uint8_t b, QByteArray& out) {
    if (needsEscape(b)) {
        out.append(static_cast<char>(kFrameEscape));
        out.append(static_cast<char>(b ^ 0x20));
    } else {
        out.append(static_cast<char>(b));
    }
}

void feedCrc(std::uint8_t data) {
    for (int bit = 0; bit < 8; ++bit) {
        const int taken = (data ^ g_runningCrc) & 1;
        g_runningCrc >>= 1;
        if (taken)
            g_runningCrc ^= 0xA001;
        data >>= 1;
    }
}

// The bytes the receiver may look at: the first count, never past the buffer's end.
int heldBytes(const QByteArray& buffer, int count) {
    return std::max(0, std::min<int>(count, buffer.size()));
}

// The CRC window of the receiver: buffer positions 200 and beyond are never fed.
constexpr int kCrcWindowEnd = 200;

bool crcMatches(const QByteArray& buffer, int j, int payloadLength) {
    SetRunningCrc(0xFFFF);
    const int last =
        std::min({j + payloadLength + 7, kCrcWindowEnd - 1, static_cast<int>(buffer.size()) - 1});
    for (int i = j + 1; i <= last; ++i)
        feedCrc(static_cast<std::uint8_t>(buffer[i]));
    return g_runningCrc == 0;
}

} // namespace

int LoByte(int value) {
    return value & 0xFF;
}

int HiByte(int value) {
    return value == 0 ? 0 : (value / 256) & 0xFF;
}

int WordFromBytes(std::uint8_t high, std::uint8_t low) {
    return high * 256 + low;
}

QByteArray Vetor(std::uint8_t byte) {
    return QByteArray(1, static_cast<char>(byte));
}

int RunningCrc() {
    return g_runningCrc;
}

void SetRunningCrc(int value) {
    g_runningCrc = value & 0xFFFF;
}

void SetBypassChecksumSource(std::function<bool()> source) {
    g_bypassChecksum = std::move(source);
}

QByteArray calccks(const QByteArray& bytes, int count) {
    QByteArray escaped;
    for (int i = 0; i < count; ++i) {
        Attempt(QStringLiteral("calccks"), ReportVariant::LogAndBox, [&] {
            const std::uint8_t b = byteAt(bytes, i);
            feedCrc(b);
            appendEscaped(b, escaped);
        });
    }
    return escaped;
}

void AcumulaDados(std::uint8_t byte, QByteArray& list) {
    list.append(calccks(Vetor(byte), 1));
}

QByteArray MontaComando(std::int16_t id, std::uint8_t cmd, std::int16_t n,
                        const QByteArray& payload) {
    SetRunningCrc(0xFFFF);
    QByteArray list(1, static_cast<char>(kFrameStart));
    for (int header : {LoByte(id), HiByte(id), int(cmd), LoByte(n), HiByte(n)})
        AcumulaDados(static_cast<std::uint8_t>(header), list);
    for (int i = 0; i < n; ++i) {
        Attempt(QStringLiteral("MontaComando"), ReportVariant::LogAndBox,
                [&] { AcumulaDados(byteAt(payload, i), list); });
    }
    if (g_bypassChecksum && g_bypassChecksum())
        SetRunningCrc(0);
    appendEscaped(static_cast<std::uint8_t>(LoByte(g_runningCrc)), list);
    appendEscaped(static_cast<std::uint8_t>(HiByte(g_runningCrc)), list);
    list.append(static_cast<char>(kFrameEnd));
    return list;
}

int ContaCharEsc(const QByteArray& buffer, int count, int start, int finish) {
    const int last = heldBytes(buffer, count) - 1;
    int found = 0;
    for (int i = std::max(start, 0); i <= finish && i <= last; ++i) {
        if (static_cast<std::uint8_t>(buffer[i]) == kFrameEscape) {
            ++found;
            ++finish;
        }
    }
    return found;
}

void TiraCharEsc(QByteArray& buffer, int& count, int start, int finish) {
    for (int i = std::max(start, 0); i < finish; ++i) {
        if (i + 1 >= heldBytes(buffer, count)) {
            // An escape with nothing after it: the frame is cut short; leave the rest alone.
            if (i < heldBytes(buffer, count) &&
                static_cast<std::uint8_t>(buffer[i]) == kFrameEscape)
                LogError(ReportText(QStringLiteral("TiraCharEsc"), Failure::subscript()));
            return;
        }
        if (static_cast<std::uint8_t>(buffer[i]) == kFrameEscape) {
            buffer[i + 1] = static_cast<char>(buffer[i + 1] ^ 0x20);
            tiraBytes(buffer, count, i, 1);
            --finish;
        }
    }
}

void tiraBytes(QByteArray& buffer, int& count, int start, int n) {
    if (start < 0 || n < 0 || start + n > heldBytes(buffer, count)) {
        LogError(ReportText(QStringLiteral("tiraBytes"), Failure::subscript()));
        return;
    }
    for (int i = start + n; i < count; ++i)
        buffer[i - n] = buffer[i];
    count -= n;
    // A buffer emptied completely keeps its size and bytes: a caller may still read the frame.
    if (count > 0)
        buffer.resize(count);
}

void ValidaPacote(QByteArray& buffer, int& count, int& bytesMsg, QByteArray& btNextMsg) {
    bytesMsg = -1;
    if (count < 8)
        return;
    const int scanEnd = count;
    for (int j = 0; j < scanEnd; ++j) {
        const int held = heldBytes(buffer, count);
        if (j >= held)
            return;
        if (static_cast<std::uint8_t>(buffer[j]) != kFrameStart)
            continue;
        if (j == held - 1)
            return;
        // Only an escape in the identifier's low byte moves the length field.
        const int lengthAt =
            static_cast<std::uint8_t>(buffer[j + 1]) == kFrameEscape ? j + 5 : j + 4;
        if (lengthAt + 1 >= held)
            continue;
        const int b = WordFromBytes(static_cast<std::uint8_t>(buffer[lengthAt + 1]),
                                    static_cast<std::uint8_t>(buffer[lengthAt]));
        const int c = ContaCharEsc(buffer, count, j, j + b + 8);
        int L = b + c + 9;
        if (j + L > count || static_cast<std::uint8_t>(buffer[j + L - 1]) != kFrameEnd)
            continue;
        const bool zeroCrc = buffer[j + L - 2] == 0 && buffer[j + L - 3] == 0;
        if (c > 0) {
            TiraCharEsc(buffer, count, j, j + L - 1);
            L -= c;
        }
        if (!zeroCrc && !crcMatches(buffer, j, b))
            continue;
        btNextMsg = buffer.mid(j, L);
        tiraBytes(buffer, count, j, L);
        bytesMsg = L;
        return;
    }
}
