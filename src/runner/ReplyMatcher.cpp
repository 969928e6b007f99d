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

void ReplyMatcher::startJob(bool compareReplies, qint64 replyTimeoutMs) {
    m_compare = compareReplies;
    m_timeoutMs = replyTimeoutMs;
    m_owed.clear();
    m_failedSends.clear();
    m_currentSend = 0;
}

void ReplyMatcher::noteAttemptSent(qint64 nowMs) {
    m_currentSend = nowMs;
}

void ReplyMatcher::noteAttemptFailed() {
    m_failedSends.append(m_currentSend);
}

ReplyMatcher::Verdict ReplyMatcher::examine(const QByteArray& frame, const QByteArray& expected,
                                            qint64 nowMs) {
    if (settleOwed(frame, nowMs) == Verdict::Swallowed)
        return Verdict::Swallowed;
    if (!answers(frame, expected))
        return Verdict::Dropped;
    // This reply answers the step's last attempt; the earlier ones still owe
    // theirs while their time-out lasts.  Debts of earlier steps that it
    // passed over were lost.
    m_owed.clear();
    for (const qint64 sent : std::as_const(m_failedSends)) {
        if (sent + m_timeoutMs > nowMs)
            m_owed.append({expected, sent + m_timeoutMs});
    }
    m_failedSends.clear();
    return Verdict::Accepted;
}

ReplyMatcher::Verdict ReplyMatcher::settleOwed(const QByteArray& frame, qint64 nowMs) {
    m_owed.removeIf([nowMs](const Owed& owed) { return owed.expiresAt <= nowMs; });
    for (qsizetype i = 0; i < m_owed.size(); ++i) {
        if (answers(frame, m_owed[i].expected)) {
            m_owed.remove(0, i + 1); // those before it were lost
            return Verdict::Swallowed;
        }
    }
    return Verdict::Dropped;
}

bool ReplyMatcher::answers(const QByteArray& frame, const QByteArray& expected) const {
    return !m_compare || Answers(frame, expected);
}
