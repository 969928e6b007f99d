/*
 * Decides, on unescaped link frames, whether a frame is the waiting step's own reply. The awaited
 * unit and command come from the expected acknowledgment's first payload byte or from the
 * request's code byte. Judge then checks length, identifier, reply code and acknowledged command,
 * in that order, stopping at the first that settles the verdict. The parameter helpers take a
 * request's first payload byte and a reply's last payload byte, so that overlapping reads can be
 * paired by parameter.
 */
#include "ReplyMatcher.h"

#include "link/Commands.h"
#include "link/Frame.h"

namespace {

constexpr int kCodeIndex = 3;
constexpr int kPayloadIndex = 6;
// Start byte, identifier, code, length, CRC and end byte around the payload.
constexpr int kFrameOverhead = 9;
// The acknowledgment's first payload byte when the unit says no.
constexpr std::uint8_t kNothingAcknowledged = 0;

std::uint8_t ByteAt(const QByteArray& frame, int index) {
    return static_cast<std::uint8_t>(frame.at(index));
}

// Takes the identifier and the byte at commandIndex; it fails only when the frame ends before that
// byte.
bool Read(const QByteArray& frame, int commandIndex, ReplyMatcher::Awaited& awaited) {
    if (frame.size() <= commandIndex)
        return false;
    awaited.id = static_cast<std::uint16_t>(FrameIdentifier(frame));
    awaited.command = ByteAt(frame, commandIndex);
    return true;
}

} // namespace

// An expected acknowledgment repeats the command as its first payload byte (index 6), while a
// request carries it as its code (index 3).
bool ReplyMatcher::FromExpected(const QByteArray& expected, Awaited& awaited) {
    return Read(UnescapedFrame(expected), kPayloadIndex, awaited);
}

bool ReplyMatcher::FromRequest(const QByteArray& request, Awaited& awaited) {
    return Read(UnescapedFrame(request), kCodeIndex, awaited);
}

ReplyMatcher::Judgement ReplyMatcher::Judge(const QByteArray& frame, const Awaited& awaited,
                                            bool compareReplies) {
    if (frame.size() < kFrameOverhead)
        return {Verdict::Dropped, QStringLiteral("quadro curto demais")};
    const int id = FrameIdentifier(frame);
    if (id != awaited.id)
        return {Verdict::Dropped,
                QStringLiteral("da unidade %1, esperada a %2").arg(id).arg(awaited.id)};
    const std::uint8_t code = ByteAt(frame, kCodeIndex);
    if (code == Reply::kRefused)
        return {Verdict::Refused, {}};
    // Refusal is checked before comparison, so with comparison off a refusal still counts as no,
    // while any other code that is not an acknowledgment is accepted.
    if (code != Reply::kAck) {
        if (!compareReplies)
            return {Verdict::Accepted, {}};
        return {Verdict::Dropped,
                QStringLiteral("código %1, esperado %2").arg(code).arg(Reply::kAck)};
    }
    // Exactly the overhead means an acknowledgment with no payload, so there is no command byte to
    // check.
    if (frame.size() == kFrameOverhead)
        return {Verdict::Dropped, QStringLiteral("confirmação sem o comando")};
    const std::uint8_t answered = ByteAt(frame, kPayloadIndex);
    if (answered == awaited.command)
        return {Verdict::Accepted, {}};
    if (answered == kNothingAcknowledged)
        return {Verdict::Refused, {}};
    return {
        Verdict::Dropped,
        QStringLiteral("confirma o comando %1, esperado o %2").arg(answered).arg(awaited.command)};
}

int ReplyMatcher::RequestedParameter(const QByteArray& request) {
    // An identifier of 125 to 127 goes escaped and moves the payload on the wire.
    const QByteArray frame = UnescapedFrame(request);
    return frame.size() > kPayloadIndex ? ByteAt(frame, kPayloadIndex) : -1;
}

int ReplyMatcher::NamedParameter(const QByteArray& reply) {
    constexpr int kLengthIndex = 4;
    if (reply.size() <= kPayloadIndex)
        return -1;
    // The length byte counts payload bytes, so the last one sits at 6 + length - 1; e.g. length 3
    // gives index 8, which must lie inside the reply, and length 0 gives 5, which yields -1.
    const int last = ByteAt(reply, kLengthIndex) + kPayloadIndex - 1;
    return last >= kPayloadIndex && last < reply.size() ? ByteAt(reply, last) : -1;
}
