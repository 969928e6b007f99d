// Which received frame completes which step of a runner job: late replies of
// earlier steps and attempts are swallowed, acknowledgments of other commands
// are dropped, and only the step's own reply completes it.
#include "runner/ReplyMatcher.h"

#include <QTest>

namespace {

constexpr int kAck = 254;
constexpr int kOther = 0x55;

// An unescaped frame of unit 1 with its CRC field zeroed (never looked at here).
QByteArray frameOf(int code, const QByteArray& payload) {
    QByteArray f;
    f.append(char(0x7E)).append(char(1)).append(char(0)).append(char(code));
    f.append(char(payload.size())).append(char(0)).append(payload);
    return f.append(char(0)).append(char(0)).append(char(0x7F));
}

QByteArray acknowledgment(int command) {
    return frameOf(kAck, QByteArray(1, char(command)));
}

// A received frame as the table writes it: a command number is its
// acknowledgment, "n" a frame of another reply code, "e" an acknowledgment
// without payload.
QByteArray received(const QString& token) {
    if (token == QLatin1String("n"))
        return frameOf(kOther, QByteArray(1, char(3)));
    if (token == QLatin1String("e"))
        return frameOf(kAck, {});
    return acknowledgment(token.toInt());
}

char letter(ReplyMatcher::Verdict v) {
    switch (v) {
    case ReplyMatcher::Verdict::Accepted:
        return 'A';
    case ReplyMatcher::Verdict::Swallowed:
        return 'S';
    case ReplyMatcher::Verdict::Dropped:
        return 'D';
    }
    return '?';
}

} // namespace

class tst_ReplyMatcher : public QObject {
    Q_OBJECT
private slots:
    // events, in time order: "@t" the clock reads t ms (0 at the start; the
    // reply time-out is 100 ms); "x" the current attempt failed and the next
    // one goes out; "|" a new job; "f>s" frame f received while the step of
    // command s waits (once it is accepted the next step goes out); "f+"
    // frame f read right after the step's accepted reply.  verdicts: one
    // letter per frame, A accepted, S swallowed, D dropped.
    void verdicts_data() {
        QTest::addColumn<bool>("compare");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("verdicts");
        QTest::newRow("the step's acknowledgment") << true << "17>17"
                                                   << "A";
        QTest::newRow("acknowledgment with answer data") << true << "9>9"
                                                         << "A";
        QTest::newRow("acknowledgment of another command") << true << "18>12"
                                                           << "D";
        QTest::newRow("another reply code") << true << "n>3"
                                            << "D";
        QTest::newRow("acknowledgment without payload") << true << "e>3"
                                                        << "D";
        QTest::newRow("late reply of the step's first attempt completes it") << true << "x 3>3"
                                                                             << "A";
        QTest::newRow("then the second attempt's reply is swallowed by the next step")
            << true << "x 3>3 3>3 3>3"
            << "ASA";
        QTest::newRow("every timed-out attempt owes its reply") << true << "x x 3>3 3>3 3>3 3>3"
                                                                << "ASSA";
        QTest::newRow("late identifier reply never completes the PIN")
            << true << "x 58>58 58>18 x x x"
            << "AS";
        QTest::newRow("an owed reply passed over by the step's own was lost")
            << true << "x 58>58 18>18 46>46"
            << "AAA";
        QTest::newRow("a wrong swallow of a shared code costs one retry")
            << true << "x 3>3 3>3 x 3>3"
            << "ASA";
        QTest::newRow("a stray acknowledgment leaves the debt") << true << "x 3>3 9>3 3>3 3>3"
                                                                << "ADSA";
        QTest::newRow("firmware login accepts its own acknowledgment") << true << "x 3>3 12>12"
                                                                       << "AA";
        QTest::newRow("a reply read with the step's own pays what is owed")
            << true << "x 3>3 3+ 3>3"
            << "ASA";
        QTest::newRow("nothing owed: a frame read after the reply is dropped")
            << true << "3>3 3+ 3>3"
            << "ADA";
        QTest::newRow("a new job owes nothing") << true << "x 3>3 | 3>3"
                                                << "AA";
        QTest::newRow("comparison off: any frame") << false << "n>3"
                                                   << "A";
        QTest::newRow("comparison off: owed replies swallowed first") << false << "x n>3 n>3 n>3"
                                                                      << "ASA";
        QTest::newRow("comparison off: a lost reply costs one retry")
            << false << "x 3>3 n>17 x n>17"
            << "ASA";
        QTest::newRow("a reply lost for good is owed no longer than its time-out")
            << true << "@100 x @110 3>3 @115 3>3 @120 3>3"
            << "AAA";
        QTest::newRow("comparison off: a reply lost for good costs one time-out only")
            << false << "@100 x @110 n>3 @115 n>17 @120 n>17"
            << "AAA";
        QTest::newRow("an attempt failed early holds the next step back inside its time-out")
            << true << "@10 x @20 3>3 @90 3>3"
            << "AS";
        QTest::newRow("and a matching frame after its time-out completes the step")
            << true << "@10 x @20 3>3 @110 3>3"
            << "AA";
        QTest::newRow("a reply more than its time-out late completes a later step")
            << true << "@100 x @150 3>3 @230 3>3"
            << "AA";
    }
    void verdicts() {
        QFETCH(bool, compare);
        QFETCH(QString, events);
        QFETCH(QString, verdicts);
        constexpr qint64 kTimeoutMs = 100;
        qint64 now = 0;
        ReplyMatcher matcher;
        const auto newJob = [&] {
            matcher.startJob(compare, kTimeoutMs);
            matcher.noteAttemptSent(now);
        };
        newJob();
        QString seen;
        for (const QString& event : events.split(QLatin1Char(' '))) {
            if (event.startsWith(QLatin1Char('@'))) {
                now = event.mid(1).toLongLong();
            } else if (event == QLatin1String("x")) {
                matcher.noteAttemptFailed();
                matcher.noteAttemptSent(now);
            } else if (event == QLatin1String("|")) {
                newJob();
            } else if (event.endsWith(QLatin1Char('+'))) {
                seen += QLatin1Char(letter(matcher.settleOwed(received(event.chopped(1)), now)));
            } else {
                const QStringList parts = event.split(QLatin1Char('>'));
                const ReplyMatcher::Verdict verdict =
                    matcher.examine(received(parts[0]), acknowledgment(parts[1].toInt()), now);
                seen += QLatin1Char(letter(verdict));
                if (verdict == ReplyMatcher::Verdict::Accepted)
                    matcher.noteAttemptSent(now);
            }
        }
        QCOMPARE(seen, verdicts);
    }
};

QTEST_MAIN(tst_ReplyMatcher)
#include "tst_replymatcher.moc"
