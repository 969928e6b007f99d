#include "FrameSecrets.h"

#include "Commands.h"
#include "Frame.h"

#include <algorithm>
#include <array>

namespace {

// The parameters whose value is secret: the SIM PIN and the APN passwords of
// both SIM cards.
constexpr std::array<int, 3> kSecretParameters = {18, 48, 80};
// The commands whose whole payload is secret when the tool sends them.
constexpr std::array<int, 4> kSecretCommands = {Command::kLogin, 18, 48, 80};
// The read of a memory part asks for part 0 to 3.
constexpr int kLastMemoryPart = 3;
// A raw piece that began as a frame keeps its start byte, unit and command
// visible; its length field would tell the secret's length.
constexpr int kWireHeader = 4;

template <std::size_t N> bool among(const std::array<int, N>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int byteAt(const QByteArray& bytes, qsizetype i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes.at(i)) : -1;
}

void blank(LoggedFrame& entry, qsizetype from, qsizetype to) {
    entry.masked.resize(entry.payload.size());
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < entry.payload.size(); ++i) {
        entry.payload[i] = '\0';
        entry.masked[i] = true;
    }
}

bool isMemoryPart(int number) {
    return number >= 0 && number <= kLastMemoryPart;
}

// Newer firmware ends a parameter's answer with its number: code 63, the
// text's length n, n characters, the number.
int namedParameter(const QByteArray& payload) {
    if (payload.size() >= 3 && payload.size() == byteAt(payload, 1) + 3)
        return byteAt(payload, payload.size() - 1);
    return -1;
}

} // namespace

void FrameSecrets::mask(LoggedFrame& entry) {
    const QByteArray& payload = entry.payload;
    if (!entry.isFrame) {
        // A frame cut short is listed raw: past its header it may carry a secret.
        if (byteAt(payload, 0) == kFrameStart)
            blank(entry, kWireHeader, payload.size());
        return;
    }
    if (entry.direction == FrameDirection::Sent) {
        if (among(kSecretCommands, entry.code))
            blank(entry, 0, payload.size());
        else if (entry.code == Command::kRead)
            m_lastRead = byteAt(payload, 0);
        return;
    }
    if (entry.code != Reply::kAck)
        return;
    const int answered = byteAt(payload, 0);
    // An acknowledgment carries no data after the command it answers: any
    // bytes there could only echo the secret sent.
    if (among(kSecretCommands, answered)) {
        blank(entry, 1, payload.size());
        return;
    }
    if (answered != Command::kRead)
        return;
    if (isMemoryPart(m_lastRead)) {
        blank(entry, 1, payload.size());
        return;
    }
    // The text's length goes with the text.
    const int named = namedParameter(payload);
    const int number = named >= 0 ? named : m_lastRead;
    if (among(kSecretParameters, number))
        blank(entry, 1, named >= 0 ? payload.size() - 1 : payload.size());
}
