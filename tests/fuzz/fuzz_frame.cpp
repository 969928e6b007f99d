// Feeds arbitrary bytes to the frame receiver and its helpers: no input may
// make them read or write outside the buffer, and a frame the encoder builds
// must come back out of the receiver unchanged.  Each call of the receiver
// must leave what the former receiver (tests/link/ReferenceReceiver.h) left.
#include "../link/ReferenceReceiver.h"
#include "FuzzSupport.h"
#include "link/Frame.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray unescapedFrame(std::int16_t id, std::uint8_t cmd, const QByteArray& payload) {
    QByteArray frame =
        MontaComando(id, cmd, static_cast<std::int16_t>(payload.size()), payload, false);
    int count = frame.size();
    int bytesMsg = -1;
    QByteArray out;
    ValidaPacote(frame, count, bytesMsg, out);
    return bytesMsg > 0 ? out : QByteArray();
}

bool escaped(int b) {
    return b == 0x7D || b == 0x7E || b == 0x7F;
}

// The receiver locates the length assuming no escape in the identifier's high
// byte, the code or the length, and checks no CRC past buffer position 200.
void roundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return;
    const auto id = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const std::uint8_t cmd = data[2];
    const QByteArray payload(reinterpret_cast<const char*>(data + 3),
                             static_cast<int>(std::min<std::size_t>(size - 3, 64)));
    if (escaped(HiByte(id)) || escaped(cmd) || escaped(LoByte(payload.size())))
        return;
    const QByteArray out = unescapedFrame(id, cmd, payload);
    if (out.size() != payload.size() + 9 || out.mid(6, payload.size()) != payload ||
        static_cast<std::uint8_t>(out[3]) != cmd)
        std::abort();
}

void drain(QByteArray buffer) {
    QByteArray former = buffer;
    int count = buffer.size();
    int formerCount = count;
    int bytesMsg = 0;
    int formerBytesMsg = 0;
    QByteArray frame;
    QByteArray formerFrame;
    do {
        reference::ValidaPacote(former, formerCount, formerBytesMsg, formerFrame);
        ValidaPacote(buffer, count, bytesMsg, frame);
        if (count < 0 || count > buffer.size() || (bytesMsg > 0 && frame.size() != bytesMsg))
            std::abort();
        if (bytesMsg != formerBytesMsg || count != formerCount || frame != formerFrame ||
            buffer != former)
            std::abort();
    } while (bytesMsg > 0);
}

void helpers(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return;
    QByteArray buffer(reinterpret_cast<const char*>(data + 3), static_cast<int>(size - 3));
    int count = buffer.size();
    const int start = data[0] % (count + 2) - 1;
    const int finish = data[1] % (count + 4) - 1;
    ContaCharEsc(buffer, count, start, finish);
    TiraCharEsc(buffer, count, start, finish);
    tiraBytes(buffer, count, start, data[2] % 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    drain(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    helpers(data, size);
    roundTrip(data, size);
    return 0;
}
