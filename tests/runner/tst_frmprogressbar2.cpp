// The bulk read runner end to end against the unit simulator, over a pty and
// over loopback TCP: one reply entry per request, in request order.
#include "connection/PortChannel.h"
#include "link/Frame.h"
#include "runner/RunnerProgress.h"
#include "runner/frmProgressBar2.h"
#include "sim/SimFrame.h"
#include "support/SimulatorFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Qt Test cases for frmProgressBar2, the window that ProgressBar2() returns. Each case queues
// requests, runs the window modally against a SimulatorFixture and then checks col_resp, the
// simulator's received and sent frames, and the lbl1 captions gathered in shown.
class BulkReadTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aNewJobOpensBlank();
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
    void emptyQueueEndsAtOnce();

private:
    void queueRequest(quint8 command, quint8 payload);
    // Shows the runner modally; a watchdog cancels a run that never ends.
    void run();

    // Points at the window ProgressBar2() returns, so the same window carries over from case to
    // case. For that reason init clears its three lists before every case.
    frmProgressBar2* runner = nullptr;
    // Filled by the progressShown connection made in init, one entry per caption in the order they
    // were shown; the cases compare it against the full expected sequence.
    QStringList shown; // lbl1 texts, in order
    // Set only by the watchdog in run(), and checked right after exec returns, so a run that had
    // to be cancelled by the timer fails the case.
    bool watchdogFired = false;
};

namespace {
// A full minute, far above any run here, so only a run that would otherwise never close trips it.
constexpr int kWatchdogMs = 60000;
constexpr quint16 kUnit = 1;
// Used in oneEntryPerRequestInOrder to get a request with no reply, which must still take its
// place in col_resp.
constexpr quint8 kUnknownCommand = 0x99; // the unit never answers it
} // namespace

void BulkReadTest::init() {
    // The window is shared, so earlier cases may have left requests, responses or captions; the
    // three clean calls below empty them before this case queues its own.
    runner = &ProgressBar2();
    runner->dados_clean();
    runner->resp_clean();
    runner->string_clean();
    // A short reply wait keeps the request with no answer from slowing the suite; cases that need
    // the run to still be waiting when the operator acts set 2.0 themselves.
    runner->i_timeout = 0.1f;
    shown.clear();
    watchdogFired = false;
    // Connected after shown is cleared, so the list holds only this case's captions.
    connect(runner, &frmProgressBar2::progressShown, this,
            [this](const QString& text) { shown << text; });
}

void BulkReadTest::cleanup() {
    // Without this, the next init would add a second connection and every caption would be
    // recorded twice.
    disconnect(runner, nullptr, this, nullptr);
    // Waits for est_estado to return to 0, so the next case never starts while this case's run is
    // still ending.
    QVERIFY(WaitUntil([this] { return runner->est_estado == 0; }));
}

void BulkReadTest::queueRequest(quint8 command, quint8 payload) {
    // Each request goes to unit 1 with the given command and a one-byte payload.
    runner->dados_add(MontaComando(kUnit, command, 1, Vetor(payload)));
    // The number is the list size after the request is added, so the first caption is "Pedido 1"
    // and after four requests lbl2 shows "Pedido 4".
    runner->string_add(QStringLiteral("Pedido %1").arg(runner->col_dados.size()));
}

// The timer lives on the stack and only has to outlast exec. exec blocks until the window closes,
// whether the run ended by itself or the watchdog cancelled it.
void BulkReadTest::run() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [this] {
        watchdogFired = true;
        runner->cmdCancel_Click();
    });
    watchdog.start(kWatchdogMs);
    runner->exec();
    QVERIFY2(!watchdogFired, "the run did not end");
}

// What the previous job left in the window is gone the moment the next one shows.
void BulkReadTest::aNewJobOpensBlank() {
    // The first job must finish before the lists are emptied and a second request is queued.
    // show() is not modal, so the checks right after it see the window before the new job has
    // moved on.
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    queueRequest(9, 0);
    run();
    QVERIFY(runner->m_bOK);
    runner->dados_clean();
    runner->resp_clean();
    runner->string_clean();
    queueRequest(82, 0);

    runner->show();

    QCOMPARE(runner->lbl1->text(), QString());
    QCOMPARE(runner->lbl2->text(), QString());
    QCOMPARE(runner->ProgressBar1->value(), runner->ProgressBar1->minimum());
    // The window hides itself when the second job ends, and m_bOK must then report that job's
    // success.
    QVERIFY(WaitUntil([&] { return !runner->isVisible(); }));
    QVERIFY(runner->m_bOK);
}

// Four requests, where the second names a command the unit never answers. The simulator therefore
// sends only three frames, and col_resp holds a single zero byte in the second place.
void BulkReadTest::oneEntryPerRequestInOrder() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    queueRequest(9, 0);
    queueRequest(kUnknownCommand, 0);
    queueRequest(82, 0);
    queueRequest(68, 0);
    // A copy taken before the run, so the test can show afterwards that the runner leaves
    // col_dados as it found it.
    const QList<QByteArray> requests = runner->col_dados;

    run();

    QVERIFY(runner->m_bOK);
    const QList<sim::Frame>& sent = unit.simulator().sentFrames();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(runner->col_resp, QList<QByteArray>({sent[0].unescaped, QByteArray(1, '\0'),
                                                  sent[1].unescaped, sent[2].unescaped}));
    QCOMPARE(unit.simulator().receivedFrames().size(), 4); // each request exactly once
    QCOMPARE(runner->col_dados, requests);                 // inputs stay for the caller
    QCOMPARE(runner->col_strings.size(), 4);
    // Each of the four requests is a quarter of the job, so request k of 4 shows k·25 percent,
    // with 100 on the last request, between the opening and closing captions.
    QCOMPARE(shown, QStringList({QStringLiteral("Abrindo serial..."), SendingCaption(25),
                                 SendingCaption(50), SendingCaption(75), SendingCaption(100),
                                 QStringLiteral("Fechando serial...")}));
    QCOMPARE(runner->lbl2->text(), QStringLiteral("Pedido 4"));
    QCOMPARE(runner->ProgressBar1->value(), runner->ProgressBar1->maximum());
    QVERIFY(!runner->isVisible());
    QVERIFY(!runner->channel().serialPort().isOpen());
}

void BulkReadTest::escapesAreUndone() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Firmware bytes 0x7E and 0x7D are framing values, so the unit must escape them on the wire.
    unit.unit().firmware = {2, 3, 0x7E, 0x7D};
    queueRequest(9, 0);

    run();

    QVERIFY(runner->m_bOK);
    const sim::Frame& reply = unit.simulator().sentFrames().last();
    QCOMPARE(runner->col_resp, QList<QByteArray>({reply.unescaped}));
    // From offset 6 the entry holds command 9 and then the firmware bytes as sent, with the
    // escapes removed.
    QCOMPARE(runner->col_resp[0].mid(6, 5), QByteArray::fromHex("0902037E7D"));
    // Each of the two escaped bytes adds at least one byte on the wire.
    QVERIFY(reply.wire.size() >= reply.unescaped.size() + 2);
}

void BulkReadTest::replyInBurstsKeepsTheRequestOpen() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The reply takes far longer than the time-out, but no tick is quiet.
    unit.faults().burstSize = 1;
    unit.faults().burstGapMs = 20;
    runner->i_timeout = 0.04f;
    queueRequest(9, 0);

    run();

    QVERIFY(runner->m_bOK);
    QCOMPARE(runner->col_resp, QList<QByteArray>({unit.simulator().sentFrames().last().unescaped}));
}

void BulkReadTest::fewerThanFourBytesWaitForTheNextRequest() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // Three bytes that open a frame but never finish it; every reply of the unit is replaced by
    // them.
    const QByteArray stray("\x7E\x01\x00", 3);
    unit.faults().replaceReplies = stray;
    queueRequest(9, 0);
    queueRequest(9, 0);

    run();

    // The first request times out although bytes wait; the second read takes them all.
    QVERIFY(runner->m_bOK);
    // The first read sees three bytes, too few to take, and records a zero byte. The second read
    // takes both copies, six bytes, as one entry.
    QCOMPARE(runner->col_resp, QList<QByteArray>({QByteArray(1, '\0'), stray + stray}));
}

void BulkReadTest::operatorEndsTheRun_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("how");
    // How many requests col_dados still holds after the operator ends the run: two for Cancelar
    // and Esc, none for the close box.
    QTest::addColumn<int>("requestsLeft");
    QTest::newRow("pty, Cancelar") << QStringLiteral("pty") << QStringLiteral("Cancelar") << 2;
    QTest::newRow("tcp, Cancelar") << QStringLiteral("tcp") << QStringLiteral("Cancelar") << 2;
    QTest::newRow("pty, Esc") << QStringLiteral("pty") << QStringLiteral("Esc") << 2;
    QTest::newRow("pty, close box") << QStringLiteral("pty") << QStringLiteral("close") << 0;
}

void BulkReadTest::operatorEndsTheRun() {
    QFETCH(QString, transport);
    QFETCH(QString, how);
    QFETCH(int, requestsLeft);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // The unit stays silent and the wait is long, so the first request is still waiting when the
    // operator acts.
    unit.faults().silent = true;
    runner->i_timeout = 2.0f;
    queueRequest(9, 0);
    queueRequest(82, 0);
    // frameReceived fires once the unit has the first request. The zero-delay single shot runs the
    // action later from the event loop, while the runner waits for a reply.
    connect(&unit.simulator(), &sim::Simulator::frameReceived, this, [&] {
        QTimer::singleShot(0, runner, [&] {
            if (how == "Esc")
                QTest::keyClick(runner, Qt::Key_Escape);
            else if (how == "close")
                runner->close();
            else
                runner->cmdCancel->click();
        });
    });

    run();

    // After an operator stop there is no success and no response entry, whichever way the run was
    // ended.
    QVERIFY(!runner->m_bOK);
    QVERIFY(runner->col_resp.isEmpty());
    QCOMPARE(runner->col_dados.size(), requestsLeft);
    QVERIFY(WaitUntil([&] { return runner->est_estado == 0; }));
    QVERIFY(!runner->channel().serialPort().isOpen());
    // Gives a second request time to reach the unit if it were sent; the count must stay at the
    // one request that triggered the stop.
    QTest::qWait(300);
    QCOMPARE(unit.simulator().receivedFrames().size(), 1);
}

// With nothing queued the run ends without success and without sending a frame.
void BulkReadTest::emptyQueueEndsAtOnce() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));

    run();

    QVERIFY(!runner->m_bOK);
    QVERIFY(runner->col_resp.isEmpty());
    QCOMPARE(unit.simulator().receivedFrames().size(), 0);
}

QTEST_MAIN(BulkReadTest)
#include "tst_frmprogressbar2.moc"
