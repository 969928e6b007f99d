#include "CommandRunner.h"

#include "connection/Transport.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Clock.h"

namespace {

constexpr int kMinimumReplyBytes = 4;
constexpr int kTicksPerTimeoutSecond = 50;

} // namespace

CommandRunner::CommandRunner(Transport& line, QObject* parent) : QObject(parent), m_line(line) {
    for (QTimer* timer : {&m_replyTimer, &m_quietTimer, &m_tickTimer})
        timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a time-out is never shortened.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &CommandRunner::OnReplyTimeout);
    connect(&m_quietTimer, &QTimer::timeout, this, &CommandRunner::OnQuiet);
    connect(&m_tickTimer, &QTimer::timeout, this, &CommandRunner::OnTick);
    connect(&m_line, &Transport::readyRead, this, &CommandRunner::OnReadyRead);
    connect(&m_line, &Transport::lineLost, this, &CommandRunner::LoseLine);
    m_clock.start();
}

void CommandRunner::start(const QList<CommandStep>& steps, RunnerPolicy policy, bool compareReplies,
                          const ConnectionSettings& settings, RunnerLine line) {
    cancel();
    m_steps = steps;
    m_policy = policy;
    m_settings = settings;
    m_hooks = std::move(line);
    m_retries = 0;
    Statement([&] { m_retries = settings.retryCount(); });
    m_matcher.startJob(compareReplies, settings.replyTimeoutMs());
    m_index = 0;
    m_tries = 0;
    m_acknowledged = 0;
    m_ok = false;
    m_cancelled = false;
    m_lineLost = false;
    m_heard = false;
    m_collected.clear();
    m_buffer.clear();
    m_read = {};
    m_ticks = 0;
    m_counter = 0;
    Go(Phase::Opening);
}

QString CommandRunner::lineFault() const {
    return m_line.LineFault();
}

void CommandRunner::cancel() {
    if (m_phase == Phase::Idle)
        return;
    m_ok = false;
    m_cancelled = true;
    Finish(false);
}

// A lost line decides the run at once: nothing more can be sent on it.  Not
// before the run has opened its line: what an earlier run left open is
// opened afresh anyway.
void CommandRunner::LoseLine() {
    if (m_phase == Phase::Idle || m_phase == Phase::Opening)
        return;
    m_lineLost = true;
    Finish(false);
}

template <typename Step> void CommandRunner::Statement(Step&& step) {
    Attempt(kProcedure, ReportVariant::LogOnly, std::forward<Step>(step));
}

// Moves the machine on.  Events: at once, but behind whatever is pending
// (a cancel asked for meanwhile wins).  Ticks: at the next tick.
void CommandRunner::Go(Phase next) {
    m_phase = next;
    m_replyTimer.stop();
    m_quietTimer.stop();
    if (m_settings.pacing == Pacing::Ticks) {
        m_tickTimer.start(m_settings.tickIntervalMs());
        return;
    }
    if (next == Phase::Waiting) {
        m_timedOut = false;
        StartReplyTimer();
        int waiting = 0;
        Statement([&] { waiting = m_line.InBufferCount(); });
        if (waiting > 0) // arrived while the step went out
            OnReadyRead();
        return;
    }
    const quint64 run = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == m_generation)
                Act();
        },
        Qt::QueuedConnection);
}

void CommandRunner::Act() {
    switch (m_phase) {
    case Phase::Opening:
        Begin();
        break;
    case Phase::Sending:
        SendStep();
        break;
    case Phase::Waiting:
        AwaitTick();
        break;
    case Phase::Finishing:
        Finish(m_ok);
        break;
    case Phase::Idle:
        break;
    }
}

// Opens the line and drops what waits on it: nothing of this run has been
// sent yet, so it is a late reply to an earlier one.
void CommandRunner::Begin() {
    const quint64 run = m_generation;
    if (m_hooks.open)
        Statement([&] { m_hooks.open(); });
    if (run != m_generation) // cancelled while the line opened (modem dialogue)
        return;
    Statement([&] { m_line.DiscardInput(); });
    emit opened(static_cast<int>(m_steps.size()));
    if (run != m_generation)
        return;
    Go(m_steps.isEmpty() ? Phase::Finishing : Phase::Sending);
}

// Sends the step under way; a time-out of 0 sends nothing and every try fails.
void CommandRunner::SendStep() {
    m_buffer.clear();
    m_read = {};
    m_counter = 0;
    m_mostSeen = 0;
    if (m_settings.waitSeconds > 0) {
        const CommandStep& step = m_steps.at(m_index);
        const double shown = m_policy == RunnerPolicy::Acknowledge ? m_index + 0.5 : m_index + 1;
        const quint64 run = m_generation;
        emit stepSent(m_index, step.caption, shown);
        if (run != m_generation)
            return;
        m_matcher.noteAttemptSent(m_clock.elapsed());
        Statement([&] { m_line.SendData(step.frame); });
    }
    Go(Phase::Waiting);
}

bool CommandRunner::replyExpected() const {
    return m_policy == RunnerPolicy::Collect || !m_steps.at(m_index).expected.isEmpty();
}

// Takes what the line holds once it amounts to a reply's minimum: fewer than
// 4 bytes never count and stay on the line.
bool CommandRunner::Take() {
    if (!replyExpected())
        return false;
    bool took = false;
    Statement([&] {
        const int waiting = m_line.InBufferCount();
        m_heard = m_heard || waiting > 0;
        if (m_buffer.size() + waiting >= kMinimumReplyBytes) {
            m_buffer += m_line.GetData();
            took = true;
        }
    });
    m_read.data = m_read.data || took;
    return took;
}

// The expected reply of the step under way, unescaped (empty when it cannot be read).
QByteArray CommandRunner::expectedFrame() const {
    QByteArray expected;
    Statement([&] {
        QByteArray copy = m_steps.at(m_index).expected;
        int count = static_cast<int>(copy.size());
        int bytes = -1;
        ValidaPacote(copy, count, bytes, expected);
    });
    return expected;
}

// Examines the frames taken, in order; true when one was the step's reply
// (the step is then done).  Frames after it can only be replies still owed.
bool CommandRunner::ExamineFrames() {
    const QByteArray expected = expectedFrame();
    const auto next = [this](QByteArray& frame) {
        int count = static_cast<int>(m_buffer.size());
        int bytes = -1;
        Statement([&] { ValidaPacote(m_buffer, count, bytes, frame); });
        m_buffer.resize(count);
        return bytes != -1;
    };
    QByteArray frame;
    while (next(frame)) {
        switch (m_matcher.examine(frame, expected, m_clock.elapsed())) {
        case ReplyMatcher::Verdict::Accepted: {
            const QByteArray accepted = frame;
            while (next(frame))
                m_matcher.settleOwed(frame, m_clock.elapsed());
            AcceptStep(accepted);
            return true;
        }
        case ReplyMatcher::Verdict::Swallowed:
            m_read.swallowed = true;
            break;
        case ReplyMatcher::Verdict::Dropped:
            m_read.dropped = true;
            break;
        }
    }
    return false;
}

// The verdict once the line is quiet: true when the step's try is over.
// A frame still arriving in pieces decides nothing before the time-out.
// Acknowledge: bytes that held no reply of the job fail the try at once;
// nothing, or only replies owed by earlier steps, fail it at the time-out.
// Collect: what came is stored; nothing is stored as 0x00 at the time-out.
bool CommandRunner::Decide(bool timedOut) {
    // A frame that has begun is waited for until it is whole or the time-out ends.
    if (!timedOut && FrameUnderWay(m_buffer))
        return false;
    if (m_policy == RunnerPolicy::Collect) {
        if (!m_read.data && !timedOut)
            return false;
        m_counter = 0;
        StoreReply();
        return true;
    }
    const bool failed = m_read.data && !(m_read.swallowed && !m_read.dropped);
    if (!failed && !timedOut) {
        m_buffer.clear();
        m_read = {};
        return false;
    }
    m_counter = 0;
    FailedTry();
    return true;
}

void CommandRunner::FailedTry() {
    m_matcher.noteAttemptFailed();
    if (++m_tries > m_retries) {
        m_tries = 0;
        m_ok = false;
        Go(Phase::Finishing);
    } else {
        Go(Phase::Sending); // the same step again
    }
}

void CommandRunner::AcceptStep(const QByteArray& frame) {
    m_tries = 0;
    m_ok = true;
    ++m_acknowledged;
    m_buffer.clear();
    m_read = {};
    const int done = m_index++;
    const bool last = m_index >= m_steps.size();
    if (last)
        m_answer = frame;
    const quint64 run = m_generation;
    emit stepDone(done, m_index);
    if (run == m_generation)
        Go(last ? Phase::Finishing : Phase::Sending);
}

// The request's entry: the bytes with escapes undone (all but the last
// position), or the single byte 0x00 when nothing came.
void CommandRunner::StoreReply() {
    QByteArray entry(1, '\0');
    if (m_read.data) {
        entry = m_buffer;
        int count = static_cast<int>(entry.size());
        Statement([&] { TiraCharEsc(entry, count, 0, count - 1); });
        entry.resize(count);
    }
    m_collected.append(entry);
    m_buffer.clear();
    m_read = {};
    const int done = m_index;
    const bool last = done + 1 >= m_steps.size();
    if (last)
        m_ok = true;
    const quint64 run = m_generation;
    emit stepDone(done, done + 1);
    if (run != m_generation)
        return;
    if (!last)
        ++m_index;
    Go(last ? Phase::Finishing : Phase::Sending);
}

// The caller learns the result before the line is given back.
void CommandRunner::Finish(bool ok) {
    m_ok = ok;
    m_phase = Phase::Idle;
    ++m_generation;
    for (QTimer* timer : {&m_replyTimer, &m_quietTimer, &m_tickTimer})
        timer->stop();
    const std::function<void()> close = m_hooks.close; // a new run may start meanwhile
    emit finished(m_ok);
    if (close)
        Statement(close);
}

// Event pacing --------------------------------------------------------------

// The reply time-out: from the send, or (Collect) from the last growth.
void CommandRunner::StartReplyTimer() {
    m_replyTimer.start(m_settings.replyTimeoutMs());
}

void CommandRunner::OnReadyRead() {
    if (m_settings.pacing != Pacing::Events || m_phase != Phase::Waiting)
        return;
    int waiting = 0;
    Statement([&] { waiting = m_line.InBufferCount(); });
    if (waiting == 0)
        return;
    // Collect: only bytes beyond any seen for the request restart the time-out,
    // so stray bytes that never grow into a reply cannot hold it open.
    const int seen = static_cast<int>(m_buffer.size()) + waiting;
    if (m_policy == RunnerPolicy::Collect && seen > m_mostSeen) {
        m_mostSeen = seen;
        m_timedOut = false;
        StartReplyTimer();
    }
    if (Take() && m_policy == RunnerPolicy::Acknowledge && ExamineFrames())
        return;
    m_quietTimer.start(QuietMs());
}

// How long the line must stay quiet before what came is judged: the quiet
// gap once a whole frame has come; one tick while none has, so that a frame
// coming in pieces is not cut.
int CommandRunner::QuietMs() const {
    bool frame = m_read.swallowed || m_read.dropped;
    if (m_policy == RunnerPolicy::Collect && m_read.data) {
        QByteArray copy = m_buffer;
        int count = static_cast<int>(copy.size());
        int bytes = -1;
        QByteArray found;
        Statement([&] { ValidaPacote(copy, count, bytes, found); });
        frame = bytes != -1;
    }
    return frame ? m_settings.quietGapMs() : m_settings.tickIntervalMs();
}

void CommandRunner::OnQuiet() {
    if (m_phase == Phase::Waiting)
        Decide(m_timedOut);
}

// A reply still arriving at the time-out is judged once the line is quiet.
void CommandRunner::OnReplyTimeout() {
    if (m_phase != Phase::Waiting)
        return;
    m_timedOut = true;
    if (!m_quietTimer.isActive())
        Decide(true);
}

// Tick pacing ---------------------------------------------------------------

void CommandRunner::OnTick() {
    ++m_ticks;
    Act();
}

// One tick of the wait: judge only at a tick that sees the byte count steady,
// so a reply still arriving is not cut.
void CommandRunner::AwaitTick() {
    ++m_counter;
    if (StillArriving())
        return;
    if (Take() && m_policy == RunnerPolicy::Acknowledge && ExamineFrames())
        return;
    const bool timedOut = !(m_counter < m_settings.waitSeconds * kTicksPerTimeoutSecond);
    if (!Decide(timedOut))
        m_tickTimer.start(m_settings.tickIntervalMs());
}

// True (and the tick ends) while the byte count still grows from tick to
// tick, or when the run was cancelled while events were pumped.
bool CommandRunner::StillArriving() {
    int waiting = 0;
    Statement([&] { waiting = m_line.InBufferCount(); });
    if (waiting == 0)
        return false;
    const quint64 run = m_generation;
    Clock::PumpEvents();
    if (run != m_generation)
        return true;
    Statement([&] { waiting = m_line.InBufferCount(); });
    if (waiting > m_previousCount) {
        m_previousCount = waiting;
        if (m_policy == RunnerPolicy::Collect && waiting > m_mostSeen) {
            m_mostSeen = waiting;
            m_counter = 0;
        }
        m_tickTimer.start(m_settings.tickIntervalMs());
        return true;
    }
    m_previousCount = 0;
    return false;
}
