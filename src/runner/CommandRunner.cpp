#include "CommandRunner.h"

#include "connection/Transport.h"
#include "link/ErrorLog.h"
#include "link/Frame.h"
#include "link/FrameTap.h"
#include "link/Report.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

constexpr int kMinimumReplyBytes = 4;
constexpr int kTicksPerTimeoutSecond = 50;
// Collect: this many reply time-outs with nothing at all from the unit end the run.
constexpr int kSilentTimeouts = 3;
// Overlap: the requests of the first round.
constexpr int kFirstRound = 4;

} // namespace

CommandRunner::CommandRunner(Transport& line, QObject* parent) : QObject(parent), m_line(line) {
    for (QTimer* timer : {&m_replyTimer, &m_quietTimer, &m_tickTimer, &m_settleTimer})
        timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a time-out is never shortened.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &CommandRunner::OnReplyTimeout);
    connect(&m_settleTimer, &QTimer::timeout, this, &CommandRunner::OnSettled);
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
    // Requests in flight are matched as their replies come, never by ticks.
    m_policy = policy == RunnerPolicy::Overlap && settings.pacing == Pacing::Ticks
                   ? RunnerPolicy::Collect
                   : policy;
    m_settings = settings;
    m_hooks = std::move(line);
    m_retries = 0;
    Statement([&] { m_retries = settings.retryCount(); });
    m_compare = compareReplies;
    m_index = 0;
    m_tries = 0;
    m_acknowledged = 0;
    m_sent = 0;
    m_ok = false;
    m_cancelled = false;
    m_lineLost = false;
    m_heard = false;
    m_refused = false;
    m_silent = false;
    m_overlapBroken = false;
    m_round = settings.overlap > 1 ? std::min(kFirstRound, settings.overlap) : 1;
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

int CommandRunner::unitId() const {
    return m_steps.isEmpty() ? -1 : FrameIdentifier(m_steps.first().frame);
}

JobResult CommandRunner::result() const {
    JobResult result;
    result.ok = m_ok;
    result.answer = m_answer;
    result.collected = m_collected;
    result.acknowledged = m_acknowledged;
    result.sent = m_sent;
    result.lineLost = m_lineLost;
    result.heard = m_heard;
    result.refused = m_refused;
    result.silent = m_silent;
    result.overlapBroken = m_overlapBroken;
    result.cancelled = m_cancelled;
    result.lineFault = lineFault();
    return result;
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
    if (next == Phase::Waiting)
        m_timedOut = false;
    if (m_settings.pacing == Pacing::Ticks) {
        m_tickTimer.start(m_settings.tickIntervalMs());
        return;
    }
    if (next == Phase::Waiting) {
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
    case Phase::Settling:
        break; // the settle timer moves it on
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
    m_lastHeard = m_clock.elapsed();
    emit opened(static_cast<int>(m_steps.size()));
    if (run != m_generation)
        return;
    if (m_steps.isEmpty())
        Go(Phase::Finishing);
    else
        SendNext();
}

// A reply may still be on its way from an earlier step: the next step goes
// out once that reply's time has passed.
void CommandRunner::SendNext() {
    const qint64 wait = m_quietUntil - m_clock.elapsed();
    if (wait <= 0 || m_settings.waitSeconds <= 0) {
        Go(Phase::Sending);
        return;
    }
    m_phase = Phase::Settling;
    m_replyTimer.stop();
    m_quietTimer.stop();
    m_tickTimer.stop();
    m_settleTimer.start(static_cast<int>(wait));
}

// What came while the line settled answered an earlier step: dropped.
void CommandRunner::OnSettled() {
    if (m_phase != Phase::Settling)
        return;
    m_buffer.clear();
    Statement([&] { m_buffer = m_line.GetData(); });
    QByteArray frame;
    while (NextFrame(frame))
        Drop(QStringLiteral("chegou depois do tempo de resposta do passo anterior"));
    DropInvalidFrames();
    m_buffer.clear();
    Go(Phase::Sending);
}

// The step under way needed more than one try, or its reply came late: a
// reply of it may still come, so the next send waits one reply time-out.
void CommandRunner::SettleAfterwards() {
    m_quietUntil = m_clock.elapsed() + m_settings.replyTimeoutMs();
}

void CommandRunner::Drop(const QString& reason) {
    m_read.dropped = true;
    LogDroppedReply(kProcedure, reason);
}

// Whole frames left in the bytes taken whose CRC did not hold.
void CommandRunner::DropInvalidFrames() {
    FrameSplitter splitter;
    QList<WirePiece> pieces = splitter.feed(m_buffer);
    pieces += splitter.flush();
    for (const WirePiece& piece : std::as_const(pieces))
        if (piece.isFrame)
            Drop(QStringLiteral("CRC inválido"));
}

// Sends the step under way; a time-out of 0 sends nothing and every try fails.
void CommandRunner::SendStep() {
    if (m_policy == RunnerPolicy::Overlap) {
        SendRound();
        return;
    }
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
        m_sent = std::max(m_sent, m_index + 1);
        Statement([&] { m_line.SendData(step.frame); });
    }
    Go(Phase::Waiting);
}

bool CommandRunner::replyExpected() const {
    return m_policy != RunnerPolicy::Acknowledge || !m_steps.at(m_index).expected.isEmpty();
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
        if (waiting > 0)
            m_lastHeard = m_clock.elapsed();
        if (m_buffer.size() + waiting >= kMinimumReplyBytes) {
            m_buffer += m_line.GetData();
            took = true;
        }
    });
    m_read.data = m_read.data || took;
    return took;
}

// The unit and command the step under way addressed.
ReplyMatcher::Awaited CommandRunner::awaited() const {
    ReplyMatcher::Awaited awaited;
    const CommandStep& step = m_steps.at(m_index);
    Statement([&] {
        if (!step.expected.isEmpty())
            ReplyMatcher::FromExpected(step.expected, awaited);
        else
            ReplyMatcher::FromRequest(step.frame, awaited);
    });
    return awaited;
}

// The next whole, valid frame of the bytes taken, taken out of them.
bool CommandRunner::NextFrame(QByteArray& frame) {
    int count = static_cast<int>(m_buffer.size());
    int bytes = -1;
    Statement([&] { ValidaPacote(m_buffer, count, bytes, frame); });
    m_buffer.resize(count);
    return bytes != -1;
}

// Collect and Overlap: the next whole frame taken that answers the read
// requests' unit and command; the others are dropped, each with its reason.
bool CommandRunner::NextReadReply(QByteArray& frame) {
    const ReplyMatcher::Awaited step = awaited();
    while (NextFrame(frame)) {
        const ReplyMatcher::Judgement judgement = ReplyMatcher::Judge(frame, step, true);
        if (judgement.verdict == ReplyMatcher::Verdict::Accepted)
            return true;
        Drop(judgement.verdict == ReplyMatcher::Verdict::Refused
                 ? QStringLiteral("a unidade recusou a leitura")
                 : judgement.reason);
    }
    return false;
}

// Acknowledge: examines the frames taken, in order; true when one decided
// the step (its own reply, or its refusal).  Frames after the reply can only
// be replies of nothing waited for.
bool CommandRunner::ExamineFrames() {
    const ReplyMatcher::Awaited step = awaited();
    QByteArray frame;
    while (NextFrame(frame)) {
        const ReplyMatcher::Judgement judgement = ReplyMatcher::Judge(frame, step, m_compare);
        switch (judgement.verdict) {
        case ReplyMatcher::Verdict::Accepted: {
            const QByteArray accepted = frame;
            while (NextFrame(frame))
                Drop(QStringLiteral("veio junto com a resposta do passo"));
            DropInvalidFrames();
            AcceptStep(accepted);
            return true;
        }
        case ReplyMatcher::Verdict::Refused:
            m_refused = true;
            m_ok = false;
            Go(Phase::Finishing);
            return true;
        case ReplyMatcher::Verdict::Dropped:
            Drop(judgement.reason);
            break;
        }
    }
    return false;
}

// The verdict once the line is quiet: true when the step's try is over.
// A frame still arriving in pieces decides nothing before the time-out.
// Acknowledge: what came and was not the step's reply counts as nothing; the
// try fails at its time-out.  Collect: DecideCollected.
bool CommandRunner::Decide(bool timedOut) {
    // A frame that has begun is waited for until it is whole or the time-out ends.
    if (!timedOut && FrameUnderWay(m_buffer))
        return false;
    if (m_policy == RunnerPolicy::Collect)
        return DecideCollected(timedOut);
    DropInvalidFrames();
    if (!timedOut) {
        m_buffer.clear();
        m_read = {};
        return false;
    }
    m_counter = 0;
    FailedTry();
    return true;
}

// Collect: the request's own reply is stored once the line is quiet; other
// frames are dropped and the wait goes on.  At the time-out without it the
// request's entry is one 0x00 byte; a unit that sent nothing at all for three
// reply time-outs ends the run.
bool CommandRunner::DecideCollected(bool timedOut) {
    if (!m_read.data && !timedOut)
        return false;
    QByteArray frame;
    if (NextReadReply(frame)) {
        const QByteArray reply = frame; // what follows it must not take its place
        while (NextFrame(frame))
            Drop(QStringLiteral("veio junto com a resposta do pedido"));
        DropInvalidFrames();
        if (timedOut)
            SettleAfterwards();
        m_counter = 0;
        StoreReply(reply);
        return true;
    }
    if (!timedOut) {
        m_read = {};
        return false;
    }
    DropInvalidFrames();
    m_counter = 0;
    SettleAfterwards();
    if (m_clock.elapsed() - m_lastHeard >= kSilentTimeouts * qint64(m_settings.replyTimeoutMs())) {
        m_silent = true;
        m_ok = false;
        Go(Phase::Finishing);
        return true;
    }
    StoreReply(QByteArray(1, '\0'));
    return true;
}

// A step that goes out once (SentOnce) is never tried again.
void CommandRunner::FailedTry() {
    SettleAfterwards();
    const int retries = SentOnce(m_steps.at(m_index)) ? 0 : m_retries;
    if (++m_tries > retries) {
        m_tries = 0;
        m_ok = false;
        Go(Phase::Finishing);
    } else {
        Go(Phase::Sending); // the same step again
    }
}

void CommandRunner::AcceptStep(const QByteArray& frame) {
    if (m_tries > 0 || m_timedOut)
        SettleAfterwards();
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
    if (run != m_generation)
        return;
    if (last)
        Go(Phase::Finishing);
    else
        SendNext();
}

// The request's entry: its own reply, escapes undone, or the single byte
// 0x00 when none came.
void CommandRunner::StoreReply(const QByteArray& entry) {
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
    if (last) {
        Go(Phase::Finishing);
        return;
    }
    ++m_index;
    SendNext();
}

// Overlap ------------------------------------------------------------------

// The round's requests go out back to back, each awaited by its parameter.
void CommandRunner::SendRound() {
    m_buffer.clear();
    m_read = {};
    m_mostSeen = 0;
    m_awaitedParameters.clear();
    m_roundReplies.clear();
    m_roundEnd = std::min(static_cast<int>(m_steps.size()), m_index + m_round);
    const quint64 run = m_generation;
    for (int i = m_index; i < m_roundEnd; ++i) {
        const CommandStep& step = m_steps.at(i);
        emit stepSent(i, step.caption, i + 0.5);
        if (run != m_generation)
            return;
        m_awaitedParameters.insert(ReplyMatcher::RequestedParameter(step.frame), i);
        m_sent = i + 1;
        Statement([&] { m_line.SendData(step.frame); });
    }
    Go(Phase::Waiting);
}

// Each whole frame taken is the reply of the request whose parameter it
// names, or of none: a second reply to a request, or one of a request not
// asked in this round, is dropped.
void CommandRunner::ExamineRound() {
    QByteArray frame;
    while (NextReadReply(frame)) {
        const auto asked = m_awaitedParameters.find(ReplyMatcher::NamedParameter(frame));
        if (asked == m_awaitedParameters.end()) {
            Drop(QStringLiteral("não responde a nenhum pedido em curso"));
            continue;
        }
        const int request = asked.value();
        m_awaitedParameters.erase(asked);
        m_roundReplies.insert(request, frame);
        // Bytes beyond this reply restart the time-out again.
        m_mostSeen = static_cast<int>(m_buffer.size());
        const quint64 run = m_generation;
        emit stepDone(request, m_index + m_roundReplies.size());
        if (run != m_generation)
            return;
    }
    if (m_awaitedParameters.isEmpty())
        EndRound();
}

// The round's replies join the entries in request order (one 0x00 byte for
// a reply that did not come).  All came: the next round, twice as many at
// once.  Some came but one is missing at the time-out of a round of several:
// the unit lost requests, the run ends here, and the caller goes on at once
// (a late reply of the round names its parameter, so it can stand for
// nothing else).  A round that brought nothing at all tells nothing of the
// unit (a line that dropped for a moment): its replies are only missing, as
// one asked at a time is, and as in Collect.
void CommandRunner::EndRound() {
    const bool whole = m_awaitedParameters.isEmpty();
    for (int i = m_index; i < m_roundEnd; ++i)
        m_collected.append(m_roundReplies.value(i, QByteArray(1, '\0')));
    m_index = m_roundEnd;
    if (!whole) {
        DropInvalidFrames();
        m_overlapBroken = m_round > 1 && !m_roundReplies.isEmpty();
        if (!m_overlapBroken)
            SettleAfterwards();
        if (!m_overlapBroken && m_clock.elapsed() - m_lastHeard >=
                                    kSilentTimeouts * qint64(m_settings.replyTimeoutMs())) {
            m_silent = true;
            m_ok = false;
            Go(Phase::Finishing);
            return;
        }
    }
    if (m_overlapBroken || m_index >= m_steps.size()) {
        m_ok = true;
        Go(Phase::Finishing);
        return;
    }
    if (whole && m_settings.overlap > 1)
        m_round = std::min(2 * m_round, std::max(kFirstRound, m_settings.overlap));
    SendNext();
}

// The caller learns the result before the line is given back.
void CommandRunner::Finish(bool ok) {
    m_ok = ok;
    m_phase = Phase::Idle;
    ++m_generation;
    for (QTimer* timer : {&m_replyTimer, &m_quietTimer, &m_tickTimer, &m_settleTimer})
        timer->stop();
    const std::function<void()> close = m_hooks.close; // a new run may start meanwhile
    emit finished(m_ok);
    if (close)
        Statement(close);
}

// Event pacing --------------------------------------------------------------

// The reply time-out: from the send, or (Collect, Overlap) from the last
// growth; for a round of several, no longer than its quiet time.
void CommandRunner::StartReplyTimer() {
    int ms = m_settings.replyTimeoutMs();
    if (m_policy == RunnerPolicy::Overlap && m_round > 1 && m_settings.overlapQuietMs > 0)
        ms = std::min(ms, m_settings.overlapQuietMs);
    m_replyTimer.start(ms);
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
    if (m_policy != RunnerPolicy::Acknowledge && seen > m_mostSeen) {
        m_mostSeen = seen;
        m_timedOut = false;
        StartReplyTimer();
    }
    if (m_policy == RunnerPolicy::Overlap) {
        if (Take())
            ExamineRound();
        return;
    }
    if (Take() && m_policy == RunnerPolicy::Acknowledge && ExamineFrames())
        return;
    m_quietTimer.start(QuietMs());
}

// How long the line must stay quiet before what came is judged: the quiet
// gap once a whole frame has come; one tick while none has, so that a frame
// coming in pieces is not cut.
int CommandRunner::QuietMs() const {
    bool frame = m_read.dropped;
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
    if (m_policy == RunnerPolicy::Overlap) {
        Take();
        ExamineRound();
        if (m_phase == Phase::Waiting && !m_awaitedParameters.isEmpty())
            EndRound();
        return;
    }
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
    m_timedOut = !(m_counter < m_settings.waitSeconds * kTicksPerTimeoutSecond);
    if (Take() && m_policy == RunnerPolicy::Acknowledge && ExamineFrames())
        return;
    if (!Decide(m_timedOut))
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
