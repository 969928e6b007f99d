// The two runner windows end to end against the unit simulator, over a pty
// and over loopback TCP: the command queue runner (Acknowledge: replies
// checked, steps retried) and the bulk read runner (Collect: one reply entry
// per request, in request order).  Cases the two share run once per policy.
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "link/Commands.h"
#include "link/ErrorLog.h"
#include "link/Frame.h"
#include "platform/Prompts.h"
#include "runner/CommandRunner.h"
#include "runner/RunnerProgress.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"
#include "sim/SimFrame.h"
#include "support/SimulatorFixture.h"
#include "support/TestBytes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Qt Test cases for both runner windows. init resets frmProgressBar and frmProgressBar2 and
// records the captions of either into shown. Each case queues steps or requests, runs one window
// modally against a SimulatorFixture and checks the outcome flags, response data, simulator frames
// and captions. cleanup waits until neither window is running.
class RunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneStepAcknowledged_data() { AddTransportRows(); }
    void oneStepAcknowledged();
    void aNewJobOpensBlank_data();
    void aNewJobOpensBlank();
    void fourStepsShowTheirShare_data() { AddTransportRows(); }
    void fourStepsShowTheirShare();
    void noReplyIsRetried_data() { AddTransportRows(); }
    void noReplyIsRetried();
    void acknowledgmentWithAnswerDataIsAccepted_data() { AddTransportRows(); }
    void acknowledgmentWithAnswerDataIsAccepted();
    void otherReplyCodeIsDropped_data() { AddTransportRows(); }
    void otherReplyCodeIsDropped();
    void noiseAndOtherFramesBeforeTheReply_data() { AddTransportRows(); }
    void noiseAndOtherFramesBeforeTheReply();
    void fewerThanFourBytesNeverCount_data() { AddTransportRows(); }
    void fewerThanFourBytesNeverCount();
    void replyInBurstsIsReadWhole_data() { AddTransportRows(); }
    void replyInBurstsIsReadWhole();
    void comparisonOffAcceptsAnyValidFrame_data() { AddTransportRows(); }
    void comparisonOffAcceptsAnyValidFrame();
    void cancelDuringTheWait_data();
    void cancelDuringTheWait();
    void cancelWinsOverATickThatPumpsEvents();
    void cancelledJobLeavesNothingForTheNext_data() { AddTransportRows(); }
    void cancelledJobLeavesNothingForTheNext();
    void lateRepliesCompleteOnlyTheirOwnStep_data();
    void lateRepliesCompleteOnlyTheirOwnStep();
    void lateReplyOfAFailedJobNeverCompletesTheNext_data() { AddTransportRows(); }
    void lateReplyOfAFailedJobNeverCompletesTheNext();
    void zeroTimeoutSendsNothing();
    void emptyQueueEndsAtOnce_data();
    void emptyQueueEndsAtOnce();
    void tickFailuresAreLoggedAndTheRunGoesOn();
    void hundredFiftyStepsShowOneDecimal();
    void percentages_data();
    void percentages();
    // The bulk read runner only.
    void oneEntryPerRequestInOrder_data() { AddTransportRows(); }
    void oneEntryPerRequestInOrder();
    void escapesAreUndone_data() { AddTransportRows(); }
    void escapesAreUndone();
    void replyInBurstsKeepsTheRequestOpen_data() { AddTransportRows(); }
    void replyInBurstsKeepsTheRequestOpen();
    void fewerThanFourBytesWaitForTheNextRequest_data() { AddTransportRows(); }
    void fewerThanFourBytesWaitForTheNextRequest();
    void operatorEndsTheRun_data();
    void operatorEndsTheRun();

    void modemDialogueThenAJob();

private:
    void queueStep(quint8 command, const QByteArray& payload = QByteArray(1, '\0'));
    void queueRequest(quint8 command, quint8 payload);
    // Shows a runner modally; a watchdog cancels a run that never ends.
    void run();
    void run(QDialog& window);
    QString sending(double percentage) const;

    // The runner windows, kept between cases as the main window keeps its own.
    frmProgressBar ownRunner;
    frmProgressBar2 ownBulk;
    // Pointers to the member windows, so every case reaches both windows the same way.
    frmProgressBar* runner = &ownRunner;
    frmProgressBar2* bulk = &ownBulk;
    QStringList shown; // lbl1 texts, in order
    bool watchdogFired = false;
};

namespace {
// A minute, far beyond any run here, so only a run that never closes trips the watchdog.
constexpr int kWatchdogMs = 60000;
constexpr quint16 kUnit = 1;
constexpr quint8 kUnknownCommand = 0x99; // the unit never answers it

// Rows for cases that both windows share: "acknowledge" picks the command queue runner and
// "collect" picks the bulk read runner.
void AddPolicyRows() {
    QTest::addColumn<QString>("policy");
    QTest::newRow("acknowledge") << QStringLiteral("acknowledge");
    QTest::newRow("collect") << QStringLiteral("collect");
}
} // namespace

void RunnerTest::init() {
    runner->dados_clean();
    runner->resp_clean();
    runner->string_clean();
    runner->i_timeout = 0.1f;
    // Two retries mean a step whose reply never comes is sent three times, as noReplyIsRetried
    // counts.
    runner->m_iRetries = 2;
    runner->b_ComparaRespostas = true;
    // Cleared so that a run that fails can be seen to leave b_Answerdata untouched, or empty.
    runner->b_Answerdata.clear();
    bulk->dados_clean();
    bulk->resp_clean();
    bulk->string_clean();
    bulk->i_timeout = 0.1f;
    shown.clear();
    watchdogFired = false;
    // Both windows feed the one list; each case runs only one of them.
    connect(runner, &frmProgressBar::progressShown, this,
            [this](const QString& text) { shown << text; });
    connect(bulk, &frmProgressBar2::progressShown, this,
            [this](const QString& text) { shown << text; });
}

void RunnerTest::cleanup() {
    disconnect(runner, nullptr, this, nullptr);
    disconnect(bulk, nullptr, this, nullptr);
    // Some cases connect to the CommandRunner's finished signal; that connection must not outlive
    // the case.
    disconnect(&runner->runner(), nullptr, this, nullptr);
    QVERIFY(WaitUntil([this] { return !runner->running() && !bulk->running(); }));
}

void RunnerTest::queueStep(quint8 command, const QByteArray& payload) {
    // The payload length is taken from the payload itself; the default payload is one zero byte.
    runner->dados_add(
        MontaComando(kUnit, command, static_cast<std::int16_t>(payload.size()), payload, false));
    // The expected reply is an acknowledgment whose one payload byte names the command sent.
    runner->resp_add(MontaComando(kUnit, Reply::kAck, 1, Vetor(command), false));
    runner->string_add(QStringLiteral("Comando %1").arg(command));
}

void RunnerTest::queueRequest(quint8 command, quint8 payload) {
    bulk->dados_add(MontaComando(kUnit, command, 1, Vetor(payload), false));
    // Numbered by the list size after adding, so the fourth request's caption is "Pedido 4".
    bulk->string_add(QStringLiteral("Pedido %1").arg(bulk->col_dados.size()));
}

void RunnerTest::run() {
    run(*runner);
}

void RunnerTest::run(QDialog& window) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Rejecting the dialog ends exec for either window type.
    connect(&watchdog, &QTimer::timeout, this, [this, &window] {
        watchdogFired = true;
        window.reject();
    });
    watchdog.start(kWatchdogMs);
    window.exec();
    QVERIFY2(!watchdogFired, "the run did not end");
}

QString RunnerTest::sending(double percentage) const {
    // The shortest number form of the current locale, so 50 shows as "50" and 0.3 keeps one
    // decimal with the locale's separator.
    return QStringLiteral("Enviando configuração...   ") +
           QLocale().toString(percentage, 'g', QLocale::FloatingPointShortest) + QLatin1Char('%');
}

void RunnerTest::oneStepAcknowledged() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    queueStep(17, Vetor(1));
    // Stays -1 unless the half-way caption appears, so QCOMPARE fails if it never shows.
    double barWhileSending = -1; // the bar's filled share while the step is on the line
    // This overload of progressShown also carries the bar value; divided by the maximum it gives
    // the filled share.
    connect(runner, &frmProgressBar::progressShown, this, [&](const QString& text, int value) {
        if (text == sending(50))
            barWhileSending = double(value) / runner->ProgressBar1->maximum();
    });

    run();

    QVERIFY(runner->m_bOK);
    // With one step, the step on the line counts as half done: (0 + 0.5) of 1, so the bar is half
    // full.
    QCOMPARE(barWhileSending, 0.5);
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    QCOMPARE(runner->b_Answerdata, unit.simulator().sentFrames().last().unescaped);
    // Pins the exact bytes of the unit's acknowledgment of command 17, as kept in b_Answerdata.
    QCOMPARE(runner->b_Answerdata, QByteArray::fromHex("7E0100FE010011A1EE7F"));
    QCOMPARE(shown, QStringList({QStringLiteral("Abrindo serial..."), sending(50),
                                 QStringLiteral("Fechando serial...")}));
    QCOMPARE(runner->lbl1->text(), QStringLiteral("Fechando serial..."));
    QCOMPARE(runner->lbl2->text(), QStringLiteral("Comando 17"));
    QCOMPARE(runner->ProgressBar1->value(), runner->ProgressBar1->maximum());
    // Unlike the bulk read runner, this window empties all three lists when the job ends.
    QVERIFY(runner->col_dados.isEmpty() && runner->col_resp.isEmpty() &&
            runner->col_strings.isEmpty());
    QVERIFY(!runner->isVisible());
    QVERIFY(!runner->channel().serialPort().isOpen());
}

void RunnerTest::aNewJobOpensBlank_data() {
    AddPolicyRows();
}

// What the previous job left in the window is gone the moment the next one shows.
void RunnerTest::aNewJobOpensBlank() {
    QFETCH(QString, policy);
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    const bool collect = policy == "collect";
    // The window and its widgets are chosen once by policy, so one body checks both runners.
    QDialog& window = collect ? static_cast<QDialog&>(*bulk) : *runner;
    QLabel* lbl1 = collect ? bulk->lbl1 : runner->lbl1;
    QLabel* lbl2 = collect ? bulk->lbl2 : runner->lbl2;
    QProgressBar* bar = collect ? bulk->ProgressBar1 : runner->ProgressBar1;
    const auto ok = [&] { return collect ? bulk->m_bOK : runner->m_bOK; };
    const auto queue = [&](quint8 command) {
        // The bulk read runner keeps its lists after a run, so they are cleared here before the
        // second request is queued.
        if (collect) {
            bulk->dados_clean();
            bulk->resp_clean();
            bulk->string_clean();
            queueRequest(command, 0);
        } else {
            queueStep(command);
        }
    };
    // First job: 9 for the bulk read runner, 17 for the command queue. The second job below uses
    // 82 or 11.
    queue(collect ? 9 : 17);
    run(window);
    QVERIFY(ok());
    queue(collect ? 82 : 11);

    // Non-modal show, so the checks below see the window before the second job advances.
    window.show();

    QCOMPARE(lbl1->text(), QString());
    QCOMPARE(lbl2->text(), QString());
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(WaitUntil([&] { return !window.isVisible(); }));
    QVERIFY(ok());
}

void RunnerTest::fourStepsShowTheirShare() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    for (quint8 command : {11, 13, 17, 64})
        queueStep(command);

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(unit.simulator().receivedFrames().size(), 4);
    // Each step shows two shares, half sent and done, and a share is cut to a whole number below
    // 100 steps: 0.5 of 4 gives 12.5, shown as 12; 1.5 of 4 gives 37.5, shown as 37. The finished
    // 4 of 4 is never shown; the closing caption comes instead.
    QCOMPARE(shown, QStringList({QStringLiteral("Abrindo serial..."), sending(12), sending(25),
                                 sending(37), sending(50), sending(62), sending(75), sending(87),
                                 QStringLiteral("Fechando serial...")}));
    QCOMPARE(runner->b_Answerdata, unit.simulator().sentFrames().last().unescaped);
}

void RunnerTest::noReplyIsRetried() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // No reply ever comes, so with two retries the step is sent three times and the job fails.
    unit.faults().silent = true;
    runner->b_Answerdata = "previous";
    queueStep(17, Vetor(1));

    run();

    QVERIFY(!runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 3);
    // A failed job leaves b_Answerdata as it was before the run.
    QCOMPARE(runner->b_Answerdata, QByteArray("previous"));
    // The steps are removed even when the job fails.
    QVERIFY(runner->col_dados.isEmpty());
}

void RunnerTest::acknowledgmentWithAnswerDataIsAccepted() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    unit.unit().firmware = {2, 3, 1, 7};
    // The firmware bytes follow the command byte in the acknowledgment's payload.
    queueStep(9); // expects 254 [9]; the unit answers 254 [9, 2, 3, 1, 7]

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(9), 1);
    // Seen from the reply code on: the acknowledgment code, payload length 5, the zero byte, then
    // command 9 and the four firmware bytes.
    QCOMPARE(runner->b_Answerdata.mid(3, 8), QByteArray::fromHex("FE0500"
                                                                 "0902030107"));
}

void RunnerTest::otherReplyCodeIsDropped() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Every reply of the unit is replaced by a frame with code 0x55; with no retries the step gets
    // one send and fails.
    unit.faults().replaceReplies = sim::encodeFrame(kUnit, 0x55, QByteArray(1, 17)).wire;
    runner->m_iRetries = 0;
    queueStep(17, Vetor(1));

    run();

    QVERIFY(!runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    // init cleared b_Answerdata, and a dropped frame never fills it.
    QVERIFY(runner->b_Answerdata.isEmpty());
}

void RunnerTest::noiseAndOtherFramesBeforeTheReply() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Garbage bytes and a foreign 0x55 frame come before the real acknowledgment. With no retries,
    // success proves both were skipped within the first wait.
    unit.faults().noise = QByteArray("\x01\x7F garbage \x7E", 12) +
                          sim::encodeFrame(kUnit, 0x55, QByteArray(1, 17)).wire;
    runner->m_iRetries = 0;
    queueStep(17, Vetor(1));

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    QCOMPARE(runner->b_Answerdata, unit.simulator().sentFrames().last().unescaped);
}

void RunnerTest::fewerThanFourBytesNeverCount() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    unit.faults().replaceReplies = QByteArray("\x7E\x01\x00", 3);
    runner->m_iRetries = 0;
    queueStep(17, Vetor(1));
    // The moment the run gives up on the step.
    int waitingWhenGivenUp = -1;
    // finished fires as the run gives up, before anything could drain the input buffer.
    connect(&runner->runner(), &CommandRunner::finished, this,
            [&] { waitingWhenGivenUp = runner->InBufferCount(); });

    run();

    QVERIFY(!runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    QCOMPARE(waitingWhenGivenUp, 3); // they arrived, were never read, and the step timed out
}

void RunnerTest::replyInBurstsIsReadWhole() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The reply arrives in three-byte pieces 30 ms apart; success with no retries shows that the
    // pieces were joined into one frame.
    unit.faults().burstSize = 3;
    unit.faults().burstGapMs = 30;
    runner->m_iRetries = 0;
    queueStep(9);

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(runner->b_Answerdata, unit.simulator().sentFrames().last().unescaped);
}

void RunnerTest::comparisonOffAcceptsAnyValidFrame() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The payload includes 0x7E, so this frame travels escaped; b_Answerdata must hold the
    // unescaped form.
    const sim::Frame other = sim::encodeFrame(kUnit, 0x55, QByteArray("\x11\x7E", 2));
    unit.faults().replaceReplies = other.wire;
    // With comparison off, a valid frame with any reply code completes the step.
    runner->b_ComparaRespostas = false;
    queueStep(17, Vetor(1));

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    QCOMPARE(runner->b_Answerdata, other.unescaped);
}

void RunnerTest::cancelDuringTheWait_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("escapeKey");
    QTest::newRow("pty, Cancelar") << QStringLiteral("pty") << false;
    QTest::newRow("tcp, Cancelar") << QStringLiteral("tcp") << false;
    QTest::newRow("pty, Esc") << QStringLiteral("pty") << true;
}

void RunnerTest::cancelDuringTheWait() {
    QFETCH(QString, transport);
    QFETCH(bool, escapeKey);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Silent unit and a two-second wait, so the cancel arrives while the first step is still
    // waiting.
    unit.faults().silent = true;
    runner->i_timeout = 2.0f;
    queueStep(17, Vetor(1));
    queueStep(13);
    // The zero-delay single shot moves the cancel out of the simulator's signal and into the
    // runner's wait.
    connect(&unit.simulator(), &sim::Simulator::frameReceived, this, [&] {
        QTimer::singleShot(0, runner, [&] {
            if (escapeKey)
                QTest::keyClick(runner, Qt::Key_Escape);
            else
                runner->cmdCancel->click();
        });
    });

    run();

    // The caller continues at once and sees failure; the run has ended with it.
    QVERIFY(!runner->m_bOK);
    QVERIFY(!runner->running());
    QVERIFY(runner->col_dados.isEmpty()); // the cancelled job's steps are gone at once
    // The line is closed as part of the cancel.
    QVERIFY(!runner->channel().serialPort().isOpen());
    QTest::qWait(300);
    // After 300 ms only the first step has reached the unit; the second step was never sent.
    QCOMPARE(unit.simulator().receivedFrames().size(), 1);
}

void RunnerTest::cancelWinsOverATickThatPumpsEvents() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // Four steps, so the first accepted reply brings the 25 percent caption (1 of 4).
    for (quint8 command : {11, 13, 17, 64})
        queueStep(command);
    // Delivered while the tick that accepted the first reply pumps events.
    connect(
        runner, &frmProgressBar::progressShown, this,
        [&](const QString& text) {
            if (text == sending(25))
                runner->cmdCancel->click();
        },
        Qt::QueuedConnection);

    run();

    QVERIFY(!runner->m_bOK);
    QVERIFY(WaitUntil([&] { return !runner->running(); }));
    QTest::qWait(300);
    // The cancel stops the run before the second step goes out, and the last caption is still the
    // closing one.
    QCOMPARE(unit.simulator().receivedFrames().size(), 1);
    QCOMPARE(shown.last(), QStringLiteral("Fechando serial..."));
}

// A new job queued and shown before the cancelled job's finishing tick sends
// only its own steps.
void RunnerTest::cancelledJobLeavesNothingForTheNext() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The first job is cancelled on its first send, so step 13 is never sent and nothing is
    // acknowledged.
    unit.faults().silent = true;
    runner->i_timeout = 2.0f;
    queueStep(17, Vetor(1));
    queueStep(13);
    connect(&unit.simulator(), &sim::Simulator::frameReceived, this, [&] {
        QTimer::singleShot(0, runner, [&] {
            if (runner->isVisible())
                runner->cmdCancel->click();
        });
    });
    run();
    QVERIFY(!runner->m_bOK);
    QCOMPARE(runner->i_acknowledged, 0);

    // Removes the cancel trigger before the second job, so that job runs to its end.
    disconnect(&unit.simulator(), nullptr, this, nullptr);
    unit.faults().silent = false;
    runner->i_timeout = 0.1f;
    queueStep(64);
    run();

    // The unit gets 17 from the cancelled job and then only 64; the cancelled job's step 13 never
    // follows.
    QCOMPARE(ReceivedCodes(unit.simulator()), (QList<int>{17, 64}));
    QVERIFY(runner->m_bOK);
    QCOMPARE(runner->i_acknowledged, 1);
}

void RunnerTest::lateRepliesCompleteOnlyTheirOwnStep_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("compare");
    // Replies after that count go out without the delay.
    QTest::addColumn<int>("lateReplies"); // how many replies leave 400 ms late; -1 all
    // Compared with the first two payload bytes of each write, read as a little-endian address.
    QTest::addColumn<int>("unanswered");  // the address whose writes are never acknowledged
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("acknowledged");
    // Each transport gets the same three rows.
    for (const QString transport : {"pty", "tcp"}) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(transport + ", " + name)) << transport;
        };
        // Only the first reply is 400 ms late; it completes the first write, and the other writes
        // are acknowledged on time, so all three succeed.
        row("first write acknowledged late") << true << 1 << -1 << true << 3;
        // A reply later than its own time-out counts as lost, so that a lost
        // reply costs one time-out and not one per later write: the first
        // write's second reply, 400 ms after its send, is taken for the second
        // write, which the unit never acknowledged.  The price of that rule.
        row("second write never acknowledged, first's late retry reply taken for it")
            << true << -1 << 0x801 << true << 3;
        // The same result with comparison off, because the late reply also passes when only
        // validity is checked.
        row("comparison off, second never acknowledged, late reply taken for it")
            << false << -1 << 0x801 << true << 3;
    }
}

// Three memory writes share one command code and their acknowledgments come
// later than the reply wait (the wait gives up after 5 ticks of 50 ms).
void RunnerTest::lateRepliesCompleteOnlyTheirOwnStep() {
    QFETCH(QString, transport);
    QFETCH(bool, compare);
    QFETCH(int, lateReplies);
    QFETCH(int, unanswered);
    QFETCH(bool, ok);
    QFETCH(int, acknowledged);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    unit.faults().replyDelayMs = 400;
    int received = 0;
    connect(&unit.simulator(), &sim::Simulator::frameReceived, this, [&](const sim::Frame& f) {
        // received counts every frame, so once lateReplies frames are in, later replies come right
        // behind the late ones; -1 keeps every reply late.
        if (lateReplies >= 0 && ++received > lateReplies)
            unit.faults().replyDelayMs = 0; // from now on right behind the late ones
        const QByteArray p = f.payload();
        // The first two payload bytes form the address (low byte + 256·high byte); a write to the
        // unanswered address loses one reply.
        if (p.size() > 1 && quint8(p[0]) + 256 * quint8(p[1]) == unanswered)
            unit.faults().dropReplies = 1;
    });
    runner->b_ComparaRespostas = compare;
    for (int address : {0x800, 0x801, 0x802})
        queueStep(3, Bytes({address & 0xFF, address >> 8, 1, 0, 0x55}));

    run();

    QCOMPARE(runner->m_bOK, ok);
    QCOMPARE(runner->i_acknowledged, acknowledged);
    int third = 0;
    for (const sim::Frame& f : unit.simulator().receivedFrames())
        third += quint8(f.payload().at(0)) == 0x02 ? 1 : 0;
    QCOMPARE(third > 0, ok); // a write that failed is never followed by the next one
}

// A job that gave up on a slow relay leaves its reply on the way; the next
// job of the same command, to a unit that now stays silent, must not take it.
void RunnerTest::lateReplyOfAFailedJobNeverCompletesTheNext() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The reply leaves 400 ms after the request, beyond the wait, and with no retries the first
    // job fails.
    unit.faults().replyDelayMs = 400;
    runner->m_iRetries = 0;
    queueStep(17, Vetor(1));
    run();
    QVERIFY(!runner->m_bOK);
    QTest::qWait(600); // the late acknowledgment has left the unit by now

    unit.faults().replyDelayMs = 0;
    // The unit is now silent, so a success for the second job could only come from the first job's
    // late reply.
    unit.faults().silent = true;
    queueStep(17, Vetor(1));
    run();

    QVERIFY(!runner->m_bOK);
    // Two sends in all, one per job: the second job did not retry into success.
    QCOMPARE(unit.simulator().receivedCount(17), 2);
}

void RunnerTest::zeroTimeoutSendsNothing() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // With a zero time-out the job fails before any frame is sent.
    runner->i_timeout = 0.0f;
    queueStep(17, Vetor(1));

    run();

    QVERIFY(!runner->m_bOK);
    QCOMPARE(unit.simulator().receivedFrames().size(), 0);
}

void RunnerTest::emptyQueueEndsAtOnce_data() {
    AddPolicyRows();
}

void RunnerTest::emptyQueueEndsAtOnce() {
    QFETCH(QString, policy);
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    const bool collect = policy == "collect";
    // Both flags start true, so the checks below prove that the empty run itself sets the chosen
    // window's flag to false.
    runner->m_bOK = true;
    bulk->m_bOK = true;

    run(collect ? static_cast<QDialog&>(*bulk) : *runner);

    QVERIFY(!(collect ? bulk->m_bOK : runner->m_bOK));
    QVERIFY(bulk->col_resp.isEmpty());
    QCOMPARE(unit.simulator().receivedFrames().size(), 0);
    // An empty run still shows the opening and closing captions, with nothing in between.
    QCOMPARE(shown, QStringList({QStringLiteral("Abrindo serial..."),
                                 QStringLiteral("Fechando serial...")}));
}

void RunnerTest::tickFailuresAreLoggedAndTheRunGoesOn() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    queueStep(17, Vetor(1));
    // The step has no caption, so the tick that tries to show it fails; the run must log the error
    // and go on.
    runner->string_clean(); // a caption missing: showing it fails
    const QString log = LogFilePath(QDate::currentDate());
    // Removed first, so the contains check below can only match what this run wrote.
    QFile::remove(log);
    // Records every prompt shown while it lives; an empty list means the error reached no dialog.
    Prompts::Script script;

    run();

    QVERIFY(runner->m_bOK);
    QVERIFY(script.shown().isEmpty());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The log line names the method and error 9, Subscript out of range.
    QVERIFY(file.readAll().contains("frmProgressBar.Timer1_Timer: 9 Subscript out of range"));
}

void RunnerTest::hundredFiftyStepsShowOneDecimal() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // Brazilian Portuguese uses a comma as decimal separator, which the expected captions below
    // rely on.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (int i = 0; i < 150; ++i)
        queueStep(17, Vetor(1));

    run();
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // locale set for later cases.
    QLocale::setDefault(QLocale::system());

    QVERIFY(runner->m_bOK);
    QCOMPARE(unit.simulator().receivedCount(17), 150);
    const QString prefix = QStringLiteral("Enviando configuração...   ");
    // 0.5 of 150 is 0.333 percent; with more than 100 steps one decimal is kept.
    QCOMPARE(shown.at(1), prefix + QStringLiteral("0,3%"));    // (0 + 0.5) of 150 steps
    QCOMPARE(shown.at(2), prefix + QStringLiteral("0,7%"));    // 1 of 150 done
    QCOMPARE(shown.at(3), prefix + QStringLiteral("1%"));      // 1.5 of 150
    QVERIFY(shown.contains(prefix + QStringLiteral("50%")));   // 75 of 150
    QVERIFY(shown.contains(prefix + QStringLiteral("99,7%"))); // 149.5 of 150
}

void RunnerTest::percentages_data() {
    QTest::addColumn<double>("stepsDone");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("expected");
    QTest::newRow("half of one") << 0.5 << 1 << 50.0;
    // 2.5 of 3 is 83.33 percent, cut to 83.
    QTest::newRow("cut below 100 steps") << 2.5 << 3 << 83.0;
    // 0.5 of 100 is 0.5 percent; at 100 steps the share is still cut to a whole number, giving 0.
    QTest::newRow("100 steps are whole") << 0.5 << 100 << 0.0;
    // 0.5 of 101 is 0.495 percent, shown to one decimal as 0.5.
    QTest::newRow("101 steps have a decimal") << 0.5 << 101 << 0.5;
    // 2 of 3000 is 0.0667 percent, rounded up to 0.1 rather than cut to 0.
    QTest::newRow("rounded, not cut") << 2.0 << 3000 << 0.1;
}

void RunnerTest::percentages() {
    QFETCH(double, stepsDone);
    QFETCH(int, maximum);
    QFETCH(double, expected);
    QCOMPARE(RunnerPercentage(stepsDone, maximum), expected);
}

void RunnerTest::modemDialogueThenAJob() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // The unit answers through a modem, so the run first asks the operator for a number; the
    // script supplies it.
    unit.useModem();
    Prompts::Script script;
    script.text(QStringLiteral("5551234"));
    queueStep(17, Vetor(1));

    run();

    QVERIFY(runner->m_bOK);
    QVERIFY(unit.simulator().modemConnected());
    // Exactly one prompt, the phone-number request; the step then goes through the connected
    // modem.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].text, QStringLiteral("Digite o numero do telefone a ser conectado"));
    QCOMPARE(unit.simulator().receivedCount(17), 1);
    QVERIFY(!runner->channel().serialPort().isOpen()); // the runner closes the line at its end
}

// The bulk read runner -------------------------------------------------------

void RunnerTest::oneEntryPerRequestInOrder() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    queueRequest(9, 0);
    queueRequest(kUnknownCommand, 0);
    queueRequest(82, 0);
    queueRequest(68, 0);
    // A copy taken before the run, to show the bulk read runner leaves its inputs in place.
    const QList<QByteArray> requests = bulk->col_dados;

    run(*bulk);

    QVERIFY(bulk->m_bOK);
    const QList<sim::Frame>& sent = unit.simulator().sentFrames();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(bulk->col_resp, QList<QByteArray>({sent[0].unescaped, QByteArray(1, '\0'),
                                                sent[1].unescaped, sent[2].unescaped}));
    QCOMPARE(unit.simulator().receivedFrames().size(), 4); // each request exactly once
    QCOMPARE(bulk->col_dados, requests);                   // inputs stay for the caller
    QCOMPARE(bulk->col_strings.size(), 4);
    QCOMPARE(shown, QStringList({QStringLiteral("Abrindo serial..."), SendingCaption(25),
                                 SendingCaption(50), SendingCaption(75), SendingCaption(100),
                                 QStringLiteral("Fechando serial...")}));
    QCOMPARE(bulk->lbl2->text(), QStringLiteral("Pedido 4"));
    // The bar ends at its maximum once the last request has been handled.
    QCOMPARE(bulk->ProgressBar1->value(), bulk->ProgressBar1->maximum());
    QVERIFY(!bulk->isVisible());
    QVERIFY(!bulk->channel().serialPort().isOpen());
}

void RunnerTest::escapesAreUndone() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // 0x7E and 0x7D must travel escaped; the entry must hold them as the unit meant them.
    unit.unit().firmware = {2, 3, 0x7E, 0x7D};
    queueRequest(9, 0);

    run(*bulk);

    QVERIFY(bulk->m_bOK);
    const sim::Frame& reply = unit.simulator().sentFrames().last();
    QCOMPARE(bulk->col_resp, QList<QByteArray>({reply.unescaped}));
    QCOMPARE(bulk->col_resp[0].mid(6, 5), QByteArray::fromHex("0902037E7D"));
    QVERIFY(reply.wire.size() >= reply.unescaped.size() + 2);
}

void RunnerTest::replyInBurstsKeepsTheRequestOpen() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The reply takes far longer than the time-out, but no tick is quiet.
    unit.faults().burstSize = 1;
    unit.faults().burstGapMs = 20;
    // The whole reply takes many times this wait, yet the request stays open while bytes keep
    // arriving.
    bulk->i_timeout = 0.04f;
    queueRequest(9, 0);

    run(*bulk);

    QVERIFY(bulk->m_bOK);
    QCOMPARE(bulk->col_resp, QList<QByteArray>({unit.simulator().sentFrames().last().unescaped}));
}

void RunnerTest::fewerThanFourBytesWaitForTheNextRequest() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    const QByteArray stray("\x7E\x01\x00", 3);
    // Every reply is replaced by three bytes that open a frame but never complete it.
    unit.faults().replaceReplies = stray;
    queueRequest(9, 0);
    queueRequest(9, 0);

    run(*bulk);

    // The first request times out although bytes wait; stray bytes are no
    // reply of the second either.
    QVERIFY(bulk->m_bOK);
    // Both requests end with a zero byte: neither the first read nor the second takes the stray
    // bytes as a reply.
    QCOMPARE(bulk->col_resp, QList<QByteArray>(2, QByteArray(1, '\0')));
}

void RunnerTest::operatorEndsTheRun_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("requestsLeft");
    QTest::newRow("pty, Cancelar") << QStringLiteral("pty") << QStringLiteral("Cancelar") << 2;
    QTest::newRow("tcp, Cancelar") << QStringLiteral("tcp") << QStringLiteral("Cancelar") << 2;
    QTest::newRow("pty, Esc") << QStringLiteral("pty") << QStringLiteral("Esc") << 2;
    // Only the close box leaves col_dados empty; Cancelar and Esc leave both requests in place.
    QTest::newRow("pty, close box") << QStringLiteral("pty") << QStringLiteral("close") << 0;
}

void RunnerTest::operatorEndsTheRun() {
    QFETCH(QString, transport);
    QFETCH(QString, how);
    QFETCH(int, requestsLeft);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Silent unit and a two-second wait, so the operator acts while the first request is still
    // waiting.
    unit.faults().silent = true;
    bulk->i_timeout = 2.0f;
    queueRequest(9, 0);
    queueRequest(82, 0);
    // Deferred with a zero-delay single shot, so the action lands in the runner's wait and not
    // inside the simulator's signal.
    connect(&unit.simulator(), &sim::Simulator::frameReceived, this, [&] {
        QTimer::singleShot(0, bulk, [&] {
            if (how == "Esc")
                QTest::keyClick(bulk, Qt::Key_Escape);
            else if (how == "close")
                bulk->close();
            else
                bulk->cmdCancel->click();
        });
    });

    run(*bulk);

    QVERIFY(!bulk->m_bOK);
    QVERIFY(bulk->col_resp.isEmpty());
    // Shows whether the requests remain after the run, which depends on how the operator ended it.
    QCOMPARE(bulk->col_dados.size(), requestsLeft);
    QVERIFY(!bulk->running());
    QVERIFY(!bulk->channel().serialPort().isOpen());
    QTest::qWait(300);
    // After 300 ms only the first request has reached the unit; the second request was never sent.
    QCOMPARE(unit.simulator().receivedFrames().size(), 1);
}

QTEST_MAIN(RunnerTest)
#include "tst_runners.moc"
