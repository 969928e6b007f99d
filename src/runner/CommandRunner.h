#pragma once
#include "CommandJob.h"
#include "ReplyMatcher.h"
#include "connection/ConnectionSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class Transport;

// What a run does with the replies.  Acknowledge: each step waits for its
// own reply and is retried without it; the queue stops at a step that fails
// or that the unit refuses.  Overlap: read requests whose replies name their
// parameter go out in rounds, several at once where the settings' overlap
// allows (4, then twice as many while every reply comes back whole, up to
// that overlap), else one at a time; each reply is matched to its request by
// the parameter it names, whatever its order or moment, so a late or second
// reply never stands for another request.  A round of several that brought some
// replies but lost one ends the run (overlapBroken): the caller asks the rest
// one at a time; a round that brought none, or one request asked alone, has
// its lost replies handled as in Collect.  Collect: each request goes out once
// and its own reply is kept, escapes undone (one 0x00 byte when none came); three reply time-outs
// in a row with nothing at all from the unit end the run.
enum class RunnerPolicy { Acknowledge, Collect, Overlap };

// How a run gets its line and gives it back; either may be left empty.
struct RunnerLine {
    std::function<void()> open;  // before the first step
    std::function<void()> close; // after the last step, or when the run is cancelled
};

// The step machine under the runner windows: no widget, one line, one run at
// a time.  It is paced in one of two ways (ConnectionSettings::pacing):
// Events: a step ends the moment its reply frame is complete, and the next
// one goes out right after; where a reply is judged by its end, the end is a
// quiet gap of a few character times.  Ticks: one state per timer tick, a
// step at least three ticks, for units and relays that need gaps between
// frames.  Both pacings share every rule below; only the moments differ.
//
// Only the step's own reply counts (ReplyMatcher); whatever else comes is
// dropped and written to the error log once, with the reason.  A step that
// needed a retry, or whose reply came after its time-out, may still have a
// reply on its way: the next send (in this run or the next one) waits until
// one reply time-out has passed since, and what arrives meanwhile is dropped.
class CommandRunner : public QObject {
    Q_OBJECT
public:
    // Where failures of a statement of the run are logged (log only).
    static inline const QString kProcedure = QStringLiteral("frmProgressBar.Timer1_Timer");

    explicit CommandRunner(Transport& line, QObject* parent = nullptr);

    // Starts a run: settings give the time-out (waitSeconds), the retries, the
    // pacing and the quiet gap.  A step without an expected reply never reads one.
    void start(const QList<CommandStep>& steps, RunnerPolicy policy, bool compareReplies,
               const ConnectionSettings& settings, RunnerLine line = {});
    // Ends the run at once: nothing more is sent, the line is given back and
    // finished(false) is emitted.  No-op when no run is under way.
    void cancel();
    bool running() const { return m_phase != Phase::Idle; }
    // The next run's first step goes out at once, whatever reply of the last
    // run may still come: for probes that take any acknowledgment of theirs.
    void sendNextAtOnce() { m_quietUntil = 0; }

    // Results, kept until the next start.
    bool ok() const { return m_ok; }
    bool cancelled() const { return m_cancelled; }
    // The line went away under the run (a relay that hung up, a device pulled,
    // a modem's carrier lost): not the operator's cancel.
    bool lineLost() const { return m_lineLost; }
    // Bytes came back during the run, whatever they were.
    bool heard() const { return m_heard; }
    // A whole, valid reply of the unit said no to a step.
    bool refused() const { return m_refused; }
    // Collect: the unit sent nothing at all for three reply time-outs.
    bool silent() const { return m_silent; }
    // Overlap: a round lost a reply, and the run ended there.
    bool overlapBroken() const { return m_overlapBroken; }
    // Everything the caller learns of the last run.
    JobResult result() const;
    // What the line met that nobody was told (a refused connection).
    QString lineFault() const;
    // The reply accepted for the last step; set only when the whole queue succeeded.
    const QByteArray& answer() const { return m_answer; }
    // Collect: one entry per request handled, in request order.
    const QList<QByteArray>& collected() const { return m_collected; }
    // Acknowledge: steps acknowledged, from the head.
    int acknowledged() const { return m_acknowledged; }
    // The unit the run under way addresses (its first step's identifier), -1 for none.
    int unitId() const;
    // Steps of the run under way (or the last run).
    int stepCount() const { return static_cast<int>(m_steps.size()); }
    // Ticks run since the start (tick pacing only).
    int ticks() const { return m_ticks; }
    Pacing pacing() const { return m_settings.pacing; }
    int tickIntervalMs() const { return m_settings.tickIntervalMs(); }

signals:
    // The line is open and the run has this many steps.
    void opened(int steps);
    // Step index went out; stepsDone is the share of the job shown meanwhile
    // (Acknowledge: index + 0.5, the step on the line counting half).
    void stepSent(int index, const QString& caption, double stepsDone);
    // Step index was acknowledged (Acknowledge) or its reply stored (Collect).
    void stepDone(int index, double stepsDone);
    // The run ended; the line is given back right after.
    void finished(bool ok);

private:
    enum class Phase { Idle, Opening, Settling, Sending, Waiting, Finishing };
    // What one read of the line amounted to for the step waited for.
    struct Read {
        bool data = false;    // at least 4 bytes were taken
        bool dropped = false; // a frame that is not the step's reply
    };

    // The machine, whatever the pacing.
    void Act();
    void Begin();
    void SendStep();
    bool Take();
    bool NextFrame(QByteArray& frame);
    bool NextReadReply(QByteArray& frame);
    bool ExamineFrames();
    bool Decide(bool timedOut);
    bool DecideCollected(bool timedOut);
    void FailedTry();
    void AcceptStep(const QByteArray& frame);
    void StoreReply(const QByteArray& entry);
    // Overlap.
    void SendRound();
    void ExamineRound();
    void EndRound();
    void Finish(bool ok);
    void Drop(const QString& reason);
    void DropInvalidFrames();
    void SettleAfterwards();
    void SendNext();
    void OnSettled();
    void LoseLine();
    void Go(Phase next);
    template <typename Step> static void Statement(Step&& step);
    bool replyExpected() const;
    ReplyMatcher::Awaited awaited() const;

    // Event pacing.
    void OnReadyRead();
    void OnQuiet();
    void OnReplyTimeout();
    void StartReplyTimer();
    int QuietMs() const;
    // Tick pacing.
    void OnTick();
    void AwaitTick();
    bool StillArriving();

    Transport& m_line;
    QList<CommandStep> m_steps;
    RunnerPolicy m_policy = RunnerPolicy::Acknowledge;
    ConnectionSettings m_settings;
    RunnerLine m_hooks;
    int m_retries = 0;
    bool m_compare = true;
    QElapsedTimer m_clock;
    qint64 m_quietUntil = 0; // no send before this time (m_clock), kept across runs
    qint64 m_lastHeard = 0;  // when bytes last came (m_clock)
    Phase m_phase = Phase::Idle;
    quint64 m_generation = 0; // changes when a run ends: late calls of it do nothing

    int m_index = 0; // the step under way
    int m_tries = 0; // failed tries of the step under way
    int m_acknowledged = 0;
    int m_sent = 0; // steps that went out, from the head
    bool m_ok = false;
    bool m_cancelled = false;
    bool m_lineLost = false;
    bool m_heard = false;
    bool m_refused = false;
    bool m_silent = false;
    QByteArray m_answer;
    QList<QByteArray> m_collected;
    QByteArray m_buffer; // bytes taken for the step since its last verdict
    Read m_read;
    int m_mostSeen = 0; // Collect: the most bytes seen for the request

    int m_round = 0;                      // Overlap: requests of the round under way
    int m_roundEnd = 0;                   // Overlap: the first request after it
    QMap<int, int> m_awaitedParameters;   // Overlap: parameter asked → its request
    QMap<int, QByteArray> m_roundReplies; // Overlap: request → its reply
    bool m_overlapBroken = false;

    QTimer m_replyTimer;
    QTimer m_quietTimer;
    QTimer m_settleTimer;
    bool m_timedOut = false;

    QTimer m_tickTimer;
    int m_ticks = 0;
    int m_counter = 0;       // ticks waited for the reply
    int m_previousCount = 0; // the byte count seen at the previous tick, kept across runs
};
