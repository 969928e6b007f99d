#pragma once
#include <QByteArray>
#include <QList>

// Decides whether a frame received during a job completes the step being
// waited for.  An acknowledgment names only the command it answers, and
// consecutive steps may share a command (memory-block writes), so a reply is
// tied to its step by counting: every attempt that ended without its reply
// still owes it, and the replies owed by earlier steps are swallowed, oldest
// first, before a frame may complete the current step.  Replies are taken to
// come in the order of the frames sent; an owed reply passed over by the reply
// of another command was lost.  A late reply never completes a later step; the
// price is that a reply that was lost for good makes a wrong swallow, which
// costs one retry of each following step of the same command, until a step of
// another command or the end of the job.
//
// Frames are unescaped link frames (reply code at index 3, payload from 6).
class ReplyMatcher {
public:
    enum class Verdict {
        Accepted,  // the reply of the current step: the step is done
        Swallowed, // the late reply of an earlier step's attempt
        Dropped,   // neither: not a reply the job waits for
    };

    // A new job owes nothing.  With comparison off any valid frame is a reply,
    // whatever it carries.
    void startJob(bool compareReplies);
    // The current attempt ended without its reply: that reply is still owed.
    void noteAttemptFailed();
    // A frame received while the step that expects `expected` waits.
    Verdict examine(const QByteArray& frame, const QByteArray& expected);
    // A frame read together with, and after, the step's accepted reply: it
    // can only be a reply owed, which it pays (Swallowed), or none (Dropped).
    Verdict settleOwed(const QByteArray& frame);

private:
    bool answers(const QByteArray& frame, const QByteArray& expected) const;

    bool m_compare = true;
    QList<QByteArray> m_owed; // expected replies owed by earlier steps, oldest first
    int m_unanswered = 0;     // attempts of the current step that ended without their reply
};
