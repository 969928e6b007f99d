#pragma once
#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Decides whether a frame received during a job completes the step being
// waited for.  An acknowledgment names only the command it answers, and
// consecutive steps may share a command (memory-block writes), so a reply is
// tied to its step by counting: every attempt that ended without its reply
// still owes it, and the replies owed by earlier steps are swallowed, oldest
// first, before a frame may complete the current step.  Replies are taken to
// come in the order of the frames sent; an owed reply passed over by the reply
// of another command was lost.
//
// A reply is owed for one reply time-out from the send of its attempt; later
// than that it counts as lost.  So an attempt that failed early (a wrong frame
// came) holds the next step back at most one time-out, and a reply lost for
// good costs one time-out, not one per later step of the same command.  The
// price: a reply later than its time-out may complete a later step of the
// same command (a firmware update's version check after the reset is the
// backstop there).  The accepted reply is taken to answer the step's last
// attempt; the earlier attempts owe theirs.
//
// Times are milliseconds of one monotonic clock.  Frames are unescaped link
// frames (reply code at index 3, payload from 6).
class ReplyMatcher {
public:
    enum class Verdict {
        Accepted,  // the reply of the current step: the step is done
        Swallowed, // the late reply of an earlier step's attempt
        Dropped,   // neither: not a reply the job waits for
    };

    // A new job owes nothing.  With comparison off any valid frame is a reply,
    // whatever it carries.
    void startJob(bool compareReplies, qint64 replyTimeoutMs);
    // An attempt of the current step went out.
    void noteAttemptSent(qint64 nowMs);
    // The current attempt ended without its reply: that reply is still owed.
    void noteAttemptFailed();
    // A frame received while the step that expects `expected` waits.
    Verdict examine(const QByteArray& frame, const QByteArray& expected, qint64 nowMs);
    // A frame read together with, and after, the step's accepted reply: it
    // can only be a reply owed, which it pays (Swallowed), or none (Dropped).
    Verdict settleOwed(const QByteArray& frame, qint64 nowMs);

private:
    struct Owed {
        QByteArray expected;
        qint64 expiresAt;
    };

    bool answers(const QByteArray& frame, const QByteArray& expected) const;

    bool m_compare = true;
    qint64 m_timeoutMs = 0;
    QList<Owed> m_owed;          // replies owed by earlier steps, oldest first
    QList<qint64> m_failedSends; // sends of the current step's attempts that ended without reply
    qint64 m_currentSend = 0;
};
