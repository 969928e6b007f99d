// The step machine under the runner windows, on a scripted line: replies
// late, in pieces, with noise behind them, or never; under both pacings.
#include "link/Commands.h"
#include "link/Frame.h"
#include "runner/CommandRunner.h"
#include "support/ScriptedTransport.h"
#include "support/SimulatorFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

constexpr std::int16_t kUnit = 1;

QByteArray Ack(std::uint8_t command) {
    return MontaComando(kUnit, Reply::kAck, 1, Vetor(command), false);
}

CommandStep Step(std::uint8_t command) {
    return AcknowledgedStep(kUnit, command, Vetor(0), QStringLiteral("Comando"));
}

ScriptedTransport::Answer At(int ms, const QByteArray& bytes) {
    return {{ms, bytes}};
}

} // namespace

class CommandRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void frameInPiecesCompletesTheStep_data() { AddPacingRows(); }
    void frameInPiecesCompletesTheStep();
    void piecesFarApart_data();
    void piecesFarApart();
    void replyFollowedByNoise_data();
    void replyFollowedByNoise();
    void lostAcknowledgmentCostsOneRetry_data() { AddPacingRows(); }
    void lostAcknowledgmentCostsOneRetry();
    void noReplyIsRetried_data() { AddPacingRows(); }
    void noReplyIsRetried();
    void timeOutIsNeverShortened();
    void lateReplyFailsTheTryAndTheRetryCompletes_data() { AddPacingRows(); }
    void lateReplyFailsTheTryAndTheRetryCompletes();
    void otherFramesCountAsNothing_data();
    void otherFramesCountAsNothing();
    void lateReplyNeverCompletesTheNextStep_data() { AddPacingRows(); }
    void lateReplyNeverCompletesTheNextStep();
    void refusalEndsTheStep_data() { AddPacingRows(); }
    void refusalEndsTheStep();
    void silentUnitEndsTheCollection_data() { AddPacingRows(); }
    void silentUnitEndsTheCollection();
    void fewerThanFourBytesNeverCount_data() { AddPacingRows(); }
    void fewerThanFourBytesNeverCount();
    void staleBytesBeforeTheFirstSendAreDropped_data() { AddPacingRows(); }
    void staleBytesBeforeTheFirstSendAreDropped();
    void lostLineEndsTheRun_data() { AddPacingRows(); }
    void lostLineEndsTheRun();
    void cancelAskedAfterAStepWins_data() { AddPacingRows(); }
    void cancelAskedAfterAStepWins();
    void zeroTimeoutSendsNothing_data() { AddPacingRows(); }
    void zeroTimeoutSendsNothing();
    void emptyQueueEndsAtOnce_data() { AddPacingRows(); }
    void emptyQueueEndsAtOnce();
    void answerIsKeptWhenARunFails();
    void ticksAreCountedOnlyUnderTickPacing_data() { AddPacingRows(); }
    void ticksAreCountedOnlyUnderTickPacing();

private:
    static void AddPacingRows();
    // Runs the steps to their end; false when the run did not end.
    bool Run(const QList<CommandStep>& steps, RunnerPolicy policy = RunnerPolicy::Acknowledge);

    std::unique_ptr<ScriptedTransport> line;
    std::unique_ptr<CommandRunner> runner;
    ConnectionSettings settings;
    int closes = 0;
};

void CommandRunnerTest::AddPacingRows() {
    QTest::addColumn<Pacing>("pacing");
    QTest::newRow("events") << Pacing::Events;
    QTest::newRow("ticks") << Pacing::Ticks;
}

void CommandRunnerTest::init() {
    line = std::make_unique<ScriptedTransport>();
    runner = std::make_unique<CommandRunner>(*line);
    settings = ConnectionSettings();
    settings.transport = TransportKind::Tcp;
    settings.waitSeconds = 0.1; // 5 ticks: 250 ms
    settings.retries = 2;
    settings.pacing = Pacing::Events;
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).contains("ticks"))
        settings.pacing = Pacing::Ticks;
    closes = 0;
}

bool CommandRunnerTest::Run(const QList<CommandStep>& steps, RunnerPolicy policy) {
    RunnerLine hooks;
    hooks.open = [this] { line->OpenPort(); };
    hooks.close = [this] {
        ++closes;
        line->ClosePort();
    };
    runner->start(steps, policy, true, settings, hooks);
    return WaitUntil([this] { return !runner->running(); }, 20000);
}

// The acknowledgment comes in three pieces; the step ends on the last one.
void CommandRunnerTest::frameInPiecesCompletesTheStep() {
    const QByteArray ack = Ack(17);
    line->script = [&](int, const QByteArray&) {
        return ScriptedTransport::Answer{{0, ack.left(3)}, {2, ack.mid(3, 4)}, {2, ack.mid(7)}};
    };

    QVERIFY(Run({Step(17), Step(17)}));

    QVERIFY(runner->ok());
    QCOMPARE(line->sent.size(), 2);
    QCOMPARE(runner->acknowledged(), 2);
    QCOMPARE(runner->answer(), ack);
}

// A relay hands the reply over in three pieces this far apart: a frame that
// has begun keeps the try waiting until it is whole, or until the time-out
// (1.25 s here) ends it.
void CommandRunnerTest::piecesFarApart_data() {
    QTest::addColumn<RunnerPolicy>("policy");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("whole");
    for (const auto& [name, policy] : {std::pair{"acknowledge", RunnerPolicy::Acknowledge},
                                       std::pair{"collect", RunnerPolicy::Collect}}) {
        for (const char* pacing : {"events", "ticks"}) {
            for (const int gap : {80, 400, 2000})
                QTest::addRow("%s, %s, %d ms", name, pacing, gap) << policy << gap << (gap < 1000);
        }
    }
}
void CommandRunnerTest::piecesFarApart() {
    QFETCH(RunnerPolicy, policy);
    QFETCH(int, gapMs);
    QFETCH(bool, whole);
    settings.waitSeconds = 0.5;
    settings.retries = 0;
    const QByteArray ack = Ack(17);
    line->script = [&](int, const QByteArray&) {
        return ScriptedTransport::Answer{
            {0, ack.left(5)}, {gapMs, ack.mid(5, 3)}, {gapMs, ack.mid(8)}};
    };

    QVERIFY(Run({Step(17)}, policy));

    QCOMPARE(line->sent.size(), 1);
    if (policy == RunnerPolicy::Acknowledge) {
        QCOMPARE(runner->ok(), whole);
        return;
    }
    QCOMPARE(runner->collected().size(), 1);
    QCOMPARE(runner->collected().first() == ack, whole);
}

void CommandRunnerTest::replyFollowedByNoise_data() {
    QTest::addColumn<RunnerPolicy>("policy");
    QTest::newRow("acknowledge, events") << RunnerPolicy::Acknowledge;
    QTest::newRow("acknowledge, ticks") << RunnerPolicy::Acknowledge;
    QTest::newRow("collect, events") << RunnerPolicy::Collect;
    QTest::newRow("collect, ticks") << RunnerPolicy::Collect;
}

// Noise right behind the reply, in the same read: the step is done with the
// reply, and a collected entry is the reply alone.
void CommandRunnerTest::replyFollowedByNoise() {
    QFETCH(RunnerPolicy, policy);
    const QByteArray ack = Ack(17);
    const QByteArray noise("\x01\x02 ruido \x7E\x03", 11);
    line->script = [&](int, const QByteArray&) { return At(0, ack + noise); };

    QVERIFY(Run({Step(17)}, policy));

    QVERIFY(runner->ok());
    QCOMPARE(line->sent.size(), 1);
    if (policy == RunnerPolicy::Acknowledge)
        QCOMPARE(runner->answer(), ack);
    else
        QCOMPARE(runner->collected(), QList<QByteArray>{ack});
}

// Five block writes; the unit's acknowledgment of the second is lost for
// good.  That block goes out again after its time-out, every other block once.
void CommandRunnerTest::lostAcknowledgmentCostsOneRetry() {
    line->script = [&](int send, const QByteArray&) {
        return send == 1 ? ScriptedTransport::Answer{} : At(0, Ack(3));
    };
    QList<CommandStep> blocks;
    for (int block = 0; block < 5; ++block)
        blocks << AcknowledgedStep(kUnit, 3, Vetor(std::uint8_t(block)), QStringLiteral("Bloco"));

    QVERIFY(Run(blocks));

    QVERIFY(runner->ok());
    QList<int> sendsPerBlock(5, 0);
    for (const QByteArray& frame : line->sent)
        ++sendsPerBlock[frame.at(6)];
    QCOMPARE(sendsPerBlock, (QList<int>{1, 2, 1, 1, 1}));
}

void CommandRunnerTest::noReplyIsRetried() {
    QVERIFY(Run({Step(17), Step(13)}));

    QVERIFY(!runner->ok());
    QCOMPARE(line->sent, QList<QByteArray>(3, Step(17).frame));
    QCOMPARE(runner->acknowledged(), 0);
    QCOMPARE(closes, 1);
}

// A try waits its whole time-out, waitSeconds × 50 ticks of 50 ms, however
// fast the steps go: never less.
void CommandRunnerTest::timeOutIsNeverShortened() {
    settings.waitSeconds = 1;
    settings.retries = 0;
    QElapsedTimer clock;
    clock.start();

    QVERIFY(Run({Step(17)}));

    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(line->sent.size(), 1);
}

// The first try's acknowledgment comes after the time-out: that try has
// failed, and the acknowledgment is not taken for the retry's.
void CommandRunnerTest::lateReplyFailsTheTryAndTheRetryCompletes() {
    line->script = [&](int send, const QByteArray&) {
        return send == 0 ? At(1000, Ack(17)) : At(0, Ack(17));
    };

    QVERIFY(Run({Step(17)}));

    QVERIFY(runner->ok());
    QCOMPARE(line->sent.size(), 2);
}

// Frames that are not the step's reply count as nothing: the step's own
// reply, coming after them, completes it on the first send.
void CommandRunnerTest::otherFramesCountAsNothing_data() {
    QTest::addColumn<RunnerPolicy>("policy");
    QTest::addColumn<QByteArray>("before");
    const QByteArray badCrc = [] {
        QByteArray f = Ack(17);
        f[7] = char(f[7] ^ 0x01);
        return f;
    }();
    const QList<std::pair<const char*, QByteArray>> frames = {
        {"another reply code", MontaComando(kUnit, 0x55, 1, Vetor(17), false)},
        {"another unit", MontaComando(kUnit + 1, Reply::kAck, 1, Vetor(17), false)},
        {"another command", Ack(9)},
        {"a bad CRC", badCrc},
        {"a cut reply", Ack(17).left(7)}};
    for (const auto& [name, frame] : frames) {
        for (const auto& [policyName, policy] :
             {std::pair{"acknowledge", RunnerPolicy::Acknowledge},
              std::pair{"collect", RunnerPolicy::Collect}})
            for (const char* pacing : {"events", "ticks"})
                QTest::addRow("%s, %s, %s", name, policyName, pacing) << policy << frame;
    }
}
void CommandRunnerTest::otherFramesCountAsNothing() {
    QFETCH(RunnerPolicy, policy);
    QFETCH(QByteArray, before);
    settings.waitSeconds = 1; // 2.5 s
    line->script = [&](int, const QByteArray&) {
        return ScriptedTransport::Answer{{0, before}, {300, Ack(17)}};
    };

    QVERIFY(Run({Step(17)}, policy));

    QVERIFY(runner->ok());
    QCOMPARE(line->sent.size(), 1);
    if (policy == RunnerPolicy::Collect)
        QCOMPARE(runner->collected(), QList<QByteArray>{Ack(17)});
    else
        QCOMPARE(runner->answer(), Ack(17));
}

// Block 0's first acknowledgment comes at 1.3 time-outs, its retry's at 1.5;
// block 1's first request is lost.  The retry's acknowledgment must not count
// for block 1: block 1 goes out again and is acknowledged on its own.
void CommandRunnerTest::lateReplyNeverCompletesTheNextStep() {
    const int timeoutMs = settings.replyTimeoutMs();
    line->script = [&](int send, const QByteArray&) -> ScriptedTransport::Answer {
        switch (send) {
        case 0:
            return At(timeoutMs * 13 / 10, Ack(3));
        case 1:
            return At(timeoutMs / 2, Ack(3));
        case 2:
            return {}; // the unit never heard it
        default:
            return At(0, Ack(3));
        }
    };
    QList<CommandStep> blocks;
    for (int block = 0; block < 2; ++block)
        blocks << AcknowledgedStep(kUnit, 3, Vetor(std::uint8_t(block)), QStringLiteral("Bloco"));

    QVERIFY(Run(blocks));

    QVERIFY(runner->ok());
    QList<int> sendsPerBlock(2, 0);
    for (const QByteArray& frame : line->sent)
        ++sendsPerBlock[frame.at(6)];
    QCOMPARE(sendsPerBlock, (QList<int>{2, 2}));
}

// A whole, valid reply that says no decides the step: no retry.
void CommandRunnerTest::refusalEndsTheStep() {
    line->script = [&](int, const QByteArray&) {
        return At(0, MontaComando(kUnit, Reply::kAck, 1, Vetor(0), false));
    };

    QVERIFY(Run({Step(12), Step(9)}));

    QVERIFY(!runner->ok());
    QVERIFY(runner->refused());
    QCOMPARE(line->sent.size(), 1);
}

// Nothing at all for three reply time-outs ends a collection: the first
// request's time-out, the wait that follows it, the second's time-out.
void CommandRunnerTest::silentUnitEndsTheCollection() {
    QList<CommandStep> requests;
    for (int i = 0; i < 10; ++i)
        requests << CommandStep{MontaComando(kUnit, 63, 1, Vetor(std::uint8_t(i)), false),
                                {},
                                QStringLiteral("Lendo...")};

    QVERIFY(Run(requests, RunnerPolicy::Collect));

    QVERIFY(!runner->ok());
    QVERIFY(runner->silent());
    QCOMPARE(line->sent.size(), 2);
}

void CommandRunnerTest::fewerThanFourBytesNeverCount() {
    settings.retries = 0;
    line->script = [&](int, const QByteArray&) { return At(0, QByteArray("\x7E\x01\x00", 3)); };

    QVERIFY(Run({Step(17)}));

    QVERIFY(!runner->ok());
    QCOMPARE(line->InBufferCount(), 3); // never read: the step timed out
}

// What waits on the line before the first send is an earlier job's reply.
void CommandRunnerTest::staleBytesBeforeTheFirstSendAreDropped() {
    settings.retries = 0;
    line->arrive(Ack(17));

    QVERIFY(Run({Step(17)}));

    QVERIFY(!runner->ok());
    QCOMPARE(line->sent.size(), 1);
}

void CommandRunnerTest::lostLineEndsTheRun() {
    settings.waitSeconds = 100;
    line->script = [&](int, const QByteArray&) -> ScriptedTransport::Answer {
        QTimer::singleShot(5, line.get(), [this] { line->lose(); });
        return {};
    };

    QVERIFY(Run({Step(17), Step(13)}));

    QVERIFY(!runner->ok());
    QVERIFY(runner->lineLost());
    QVERIFY(!runner->cancelled()); // the operator's cancel is another thing
    QCOMPARE(line->sent.size(), 1);
    QCOMPARE(closes, 1);
    QVERIFY(!line->open);
}

// A cancel asked for while the first step's end is shown comes before the next send.
void CommandRunnerTest::cancelAskedAfterAStepWins() {
    line->script = [&](int, const QByteArray& frame) {
        return At(0, Ack(static_cast<std::uint8_t>(frame.at(3))));
    };
    connect(runner.get(), &CommandRunner::stepDone, runner.get(), &CommandRunner::cancel,
            Qt::QueuedConnection);

    QVERIFY(Run({Step(11), Step(13), Step(17)}));

    QVERIFY(!runner->ok());
    QCOMPARE(line->sent.size(), 1);
    QCOMPARE(runner->acknowledged(), 1);
}

void CommandRunnerTest::zeroTimeoutSendsNothing() {
    settings.waitSeconds = 0;
    line->script = [&](int, const QByteArray&) { return At(0, Ack(17)); };

    QVERIFY(Run({Step(17)}));

    QVERIFY(!runner->ok());
    QVERIFY(line->sent.isEmpty());
}

void CommandRunnerTest::emptyQueueEndsAtOnce() {
    int opened = -1;
    connect(runner.get(), &CommandRunner::opened, this, [&](int steps) { opened = steps; });

    QVERIFY(Run({}));

    QVERIFY(!runner->ok());
    QCOMPARE(opened, 0);
    QCOMPARE(line->opens, 1);
    QCOMPARE(closes, 1);
}

// The last reply is kept only from a run that succeeded whole.
void CommandRunnerTest::answerIsKeptWhenARunFails() {
    line->script = [&](int send, const QByteArray&) {
        return send == 0 ? At(0, Ack(17)) : ScriptedTransport::Answer{};
    };
    QVERIFY(Run({Step(17)}));
    QCOMPARE(runner->answer(), Ack(17));

    settings.retries = 0;
    QVERIFY(Run({Step(13)}));

    QVERIFY(!runner->ok());
    QCOMPARE(runner->answer(), Ack(17));
}

// Tick pacing: open, send, see the count grow, see it steady and accept, finish.
void CommandRunnerTest::ticksAreCountedOnlyUnderTickPacing() {
    QFETCH(Pacing, pacing);
    line->script = [&](int, const QByteArray&) { return At(0, Ack(17)); };

    QVERIFY(Run({Step(17)}));

    QVERIFY(runner->ok());
    QCOMPARE(runner->ticks(), pacing == Pacing::Ticks ? 5 : 0);
}

QTEST_MAIN(CommandRunnerTest)
#include "tst_commandrunner.moc"
