// Which received frame is a step's own reply: the unit it addressed, the
// command it sent (where the reply names it), a refusal told apart from a
// frame that answers something else.
#include "link/Frame.h"
#include "runner/ReplyMatcher.h"

#include <QTest>

namespace {

// The reply code these rows treat as an acknowledgment; 255 appears below as the refusal code.
constexpr int kAck = 254;

// An unescaped frame with its CRC field zeroed (the receiver checked it before).
QByteArray frameOf(int id, int code, const QByteArray& payload) {
    // Layout: 0x7E, id low byte, id high byte, reply code, payload length, a zero byte, the
    // payload, two zero CRC bytes, 0x7F.
    QByteArray f;
    // The id is split into two bytes, so id 263 puts 7 in the low byte and 1 in the high byte. The
    // "unit 7 + 256" row relies on this to show that the high byte is compared too.
    f.append(char(0x7E)).append(char(id & 0xFF)).append(char(id >> 8)).append(char(code));
    f.append(char(payload.size())).append(char(0)).append(payload);
    return f.append(char(0)).append(char(0)).append(char(0x7F));
}

// Turns a verdict into the letter used in the data column; '?' comes only from a value outside the
// three cases.
char letter(ReplyMatcher::Verdict v) {
    switch (v) {
    case ReplyMatcher::Verdict::Accepted:
        return 'A';
    case ReplyMatcher::Verdict::Refused:
        return 'R';
    case ReplyMatcher::Verdict::Dropped:
        return 'D';
    }
    return '?';
}

} // namespace

class tst_ReplyMatcher : public QObject {
    Q_OBJECT
private slots:
    // The step addressed unit 7 with command 63.
    void judge_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<QString>("verdict");
        // Starts with 63, the awaited command, followed by answer data, so these rows acknowledge
        // the right command with extra bytes.
        const QByteArray value("\x3F\x04\x0A\x00\x00\x01", 6);
        // Every row except the last two gives the same verdict with the comparison on and off.
        for (const bool compare : {true, false}) {
            const char* mode = compare ? "compare" : "no compare";
            QTest::addRow("%s: the acknowledgment", mode)
                << frameOf(7, kAck, QByteArray(1, 63)) << compare << "A";
            QTest::addRow("%s: with answer data", mode)
                << frameOf(7, kAck, value) << compare << "A";
            QTest::addRow("%s: of another unit", mode) << frameOf(8, kAck, value) << compare << "D";
            QTest::addRow("%s: of unit 7 + 256", mode)
                << frameOf(263, kAck, value) << compare << "D";
            QTest::addRow("%s: acknowledges another command", mode)
                << frameOf(7, kAck, QByteArray(1, 9)) << compare << "D";
            // An acknowledgment whose payload names command 0 counts as a refusal, not as a frame
            // for another step.
            QTest::addRow("%s: acknowledges nothing", mode)
                << frameOf(7, kAck, QByteArray(1, 0)) << compare << "R";
            QTest::addRow("%s: the refusal code", mode)
                << frameOf(7, 255, QByteArray(1, 63)) << compare << "R";
            // With no payload there is no command to match, so the frame is dropped.
            QTest::addRow("%s: acknowledgment without payload", mode)
                << frameOf(7, kAck, {}) << compare << "D";
            QTest::addRow("%s: a refusal of another unit", mode)
                << frameOf(8, kAck, QByteArray(1, 0)) << compare << "D";
        }
        // Only the comparison setting decides these two rows: a reply code other than the
        // acknowledgment is dropped when comparing and accepted when not.
        QTest::newRow("compare: another reply code") << frameOf(7, 0x55, value) << true << "D";
        QTest::newRow("no compare: another reply code") << frameOf(7, 0x55, value) << false << "A";
    }
    void judge() {
        QFETCH(QByteArray, frame);
        QFETCH(bool, compare);
        QFETCH(QString, verdict);
        ReplyMatcher::Awaited step;
        // The awaited step comes from the expected acknowledgment of unit 7 naming command 63.
        QVERIFY(ReplyMatcher::FromExpected(MontaComando(7, kAck, 1, Vetor(63), false), step));
        const ReplyMatcher::Judgement judgement = ReplyMatcher::Judge(frame, step, compare);
        QCOMPARE(QString(QLatin1Char(letter(judgement.verdict))), verdict);
        // A reason is given exactly for dropped frames; accepted and refused verdicts carry an
        // empty one.
        QCOMPARE(judgement.reason.isEmpty(), judgement.verdict != ReplyMatcher::Verdict::Dropped);
    }

    // A step is known by its expected acknowledgment or, in a bulk read, by
    // its request; identifiers 125 to 127 travel escaped.
    void awaitedStep_data() {
        QTest::addColumn<int>("id");
        // 300 and 32767 need the high id byte; 32767 is the largest value the std::int16_t below
        // can hold.
        for (const int id : {0, 1, 7, 125, 126, 127, 300, 32767})
            QTest::addRow("unit %d", id) << id;
    }
    void awaitedStep() {
        QFETCH(int, id);
        ReplyMatcher::Awaited fromAck;
        ReplyMatcher::Awaited fromRequest;
        // From the acknowledgment, the command is read from the payload byte 58. From the request,
        // it is the request's own code 58. Both must give the same id and command.
        QVERIFY(ReplyMatcher::FromExpected(
            MontaComando(std::int16_t(id), kAck, 1, Vetor(58), false), fromAck));
        QVERIFY(ReplyMatcher::FromRequest(MontaComando(std::int16_t(id), 58, 1, Vetor(0), false),
                                          fromRequest));
        for (const ReplyMatcher::Awaited& step : {fromAck, fromRequest}) {
            QCOMPARE(int(step.id), id);
            QCOMPARE(int(step.command), 58);
        }
    }
};

QTEST_MAIN(tst_ReplyMatcher)
#include "tst_replymatcher.moc"
