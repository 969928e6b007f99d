#include "ReplyMatcher.h"

#include "link/Commands.h"
#include "link/Frame.h"

#include <cstdint>

namespace {

constexpr int kCodeIndex = 3;
constexpr int kPayloadIndex = 6;
// Start byte, identifier, code, length, CRC and end byte around the payload.
constexpr int kFrameOverhead = 9;

// The command an acknowledgment answers (its first payload byte); -1 for a
// frame that is no acknowledgment or carries no payload.
int AcknowledgedCommand(const QByteArray& frame) {
    if (frame.size() <= kFrameOverhead ||
        static_cast<std::uint8_t>(frame[kCodeIndex]) != Reply::kAck)
        return -1;
    return static_cast<std::uint8_t>(frame[kPayloadIndex]);
}

// Whether frame is the reply that expected stands for: the same frame byte for
// byte, or an acknowledgment of the same command.
bool Answers(const QByteArray& frame, const QByteArray& expected) {
    if (frame == expected)
        return true;
    const int command = AcknowledgedCommand(expected);
    return command >= 0 && AcknowledgedCommand(frame) == command;
}

} // namespace

void ReplyMatcher::startJob(bool compareReplies) {
    m_compare = compareReplies;
    m_owed.clear();
    m_unanswered = 0;
}

void ReplyMatcher::noteAttemptFailed() {
    ++m_unanswered;
}

ReplyMatcher::Verdict ReplyMatcher::examine(const QByteArray& frame, const QByteArray& expected) {
    if (settleOwed(frame) == Verdict::Swallowed)
        return Verdict::Swallowed;
    if (!answers(frame, expected))
        return Verdict::Dropped;
    // This reply answers one of the step's attempts; the others still owe theirs.
    m_owed = QList<QByteArray>(m_unanswered, expected);
    m_unanswered = 0;
    return Verdict::Accepted;
}

ReplyMatcher::Verdict ReplyMatcher::settleOwed(const QByteArray& frame) {
    for (qsizetype i = 0; i < m_owed.size(); ++i) {
        if (answers(frame, m_owed[i])) {
            m_owed.remove(0, i + 1); // those before it were lost
            return Verdict::Swallowed;
        }
    }
    return Verdict::Dropped;
}

bool ReplyMatcher::answers(const QByteArray& frame, const QByteArray& expected) const {
    return !m_compare || Answers(frame, expected);
}
