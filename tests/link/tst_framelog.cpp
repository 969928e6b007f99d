/*
 * Feeds scripted send, receive and close steps through a FrameTap into a fresh FrameLog and checks
 * the rows the log keeps. Steps reach the tap in order, so a frame may arrive split over several
 * calls or share one call with noise, and the tap's buffering decides which rows appear. Rows are
 * compared as the monitor's FrameRow text minus its first field, giving direction, id, code, name,
 * length, hex bytes and CRC verdict in one string. Separate tests check that secret payloads are
 * blanked in the stored entries and that the log keeps only its newest entries.
 */
#include "link/Frame.h"
#include "link/FrameLog.h"
#include "link/FrameTap.h"
#include "link/FrameText.h"
#include "support/TestBytes.h"

#include <QTest>

namespace {

// One step of a line's traffic: bytes sent or received, or the channel closing.
struct Feed {
    // Send and Receive steps carry bytes; a Close step's bytes are ignored, since run() only calls
    // closed() for it.
    enum Kind { Send, Receive, Close } kind;
    QByteArray bytes;
};
using Feeds = QList<Feed>;

// Builds a frame from code and payload, passing the payload's size as the length and false for the
// last flag so the CRC is computed; the id defaults to 1, which is why most expected rows show 1
// in the id column.
QByteArray frame(int code, const QByteArray& payload, int id = 1) {
    return MontaComando(static_cast<std::int16_t>(id), static_cast<std::uint8_t>(code),
                        static_cast<std::int16_t>(payload.size()), payload, false);
}

// Toggles the lowest bit of the second-to-last byte; the bad CRC row expects the frame still
// decoded with all its fields, but with ruim where a good frame shows ok.
QByteArray withBadCrc(QByteArray wire) {
    wire[wire.size() - 2] = static_cast<char>(wire.at(wire.size() - 2) ^ 0x01);
    return wire;
}

Feed sent(const QByteArray& bytes) {
    return {Feed::Send, bytes};
}
Feed received(const QByteArray& bytes) {
    return {Feed::Receive, bytes};
}

// A row as the monitor shows it, without its time, fields apart by "|".
QString shown(const LoggedFrame& entry) {
    // Dropping the first field leaves only values fixed by the feeds, so whole rows compare as
    // literal strings.
    return FrameRow(entry).mid(1).join(QLatin1Char('|'));
}

// A new log and tap per call keep data rows independent; feeds reach the tap in list order, and a
// step that is neither Send nor Receive calls closed().
QList<LoggedFrame> run(const Feeds& feeds) {
    FrameLog log;
    FrameTap tap(log);
    for (const Feed& feed : feeds) {
        if (feed.kind == Feed::Send)
            tap.sent(feed.bytes);
        else if (feed.kind == Feed::Receive)
            tap.received(feed.bytes);
        else
            tap.closed();
    }
    return log.entries();
}

const QByteArray kPassword = "1234";
// Login frame (code 12) whose payload is kPassword; the secrets test searches the stored payloads
// for these exact bytes.
const QByteArray kLogin = frame(12, kPassword);

} // namespace

// Registers Feeds so QTest can carry it as a data column.
Q_DECLARE_METATYPE(Feeds)

class tst_FrameLog : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void secretsNeverEnterTheRing();
    void keepsTheNewest500();
};

void tst_FrameLog::entries_data() {
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<QStringList>("rows");

    // Login row: id 1, code 12, name Login, length and hex masked, while the CRC verdict still
    // reads ok.
    const QString loginRow = QStringLiteral("Enviado|1|12|Login|********|********|ok");
    // Row for frame(254, {12}): one payload byte, shown as 0C.
    const QString ackRow = QStringLiteral("Recebido|1|254|Resposta|1|0C|ok");
    QTest::newRow("login and its reply")
        << Feeds{sent(kLogin), received(frame(254, Bytes({12})))} << QStringList{loginRow, ackRow};
    QTest::newRow("bad CRC") << Feeds{received(withBadCrc(frame(254, Bytes({12}))))}
                             << QStringList{"Recebido|1|254|Resposta|1|0C|ruim"};
    // AB\r\n holds no frame: one out-of-frame row of its 4 bytes, with empty id, code and verdict
    // columns.
    QTest::newRow("noise") << Feeds{received("AB\r\n")}
                           << QStringList{"Recebido|||(bytes fora de quadro)|4|41 42 0D 0A|"};
    // The 2 noise bytes 4F 4B get a row of their own, then the frame that follows in the same read
    // still decodes.
    QTest::newRow("noise, then a frame in the same read")
        << Feeds{received("OK" + frame(254, Bytes({12})))}
        << QStringList{"Recebido|||(bytes fora de quadro)|2|4F 4B|", ackRow};
    // Pieces of 1, 5 and the remaining bytes are joined by the tap into one login row.
    QTest::newRow("a frame sent in pieces")
        << Feeds{sent(kLogin.left(1)), sent(kLogin.mid(1, 5)), sent(kLogin.mid(6))}
        << QStringList{loginRow};
    const QByteArray ack = frame(254, Bytes({12}));
    QTest::newRow("a frame received in pieces")
        << Feeds{received(ack.left(4)), received(ack.mid(4))} << QStringList{ackRow};
    // Id 0x7F and payload 0x41 0x7E 0x7D: the row shows id 127, length 3 and the plain bytes, so
    // the log reports values with escapes undone.
    QTest::newRow("escaped bytes") << Feeds{received(frame(254, Bytes({65, 0x7E, 0x7D}), 0x7F))}
                                   << QStringList{"Recebido|127|254|Resposta|3|41 7E 7D|ok"};
    // The first five bytes of the frame and then the whole frame: the second start cuts the first
    // candidate short, which becomes an out-of-frame row ahead of the whole frame's row.
    QTest::newRow("a frame cut short by a new start")
        << Feeds{received(ack.left(5) + ack)}
        << QStringList{"Recebido|||(bytes fora de quadro)|********|7E 01 00 FE ********|", ackRow};
    // '~' is 0x7E, so a candidate starts there; the bytes from it through "hello" make one
    // out-of-frame row and the last six bytes, " world", another.
    QTest::newRow("text with a start byte, past any frame's length")
        << Feeds{received("~hello world")}
        << QStringList{"Recebido|||(bytes fora de quadro)|********|7E 68 65 6C ********|",
                       "Recebido|||(bytes fora de quadro)|6|20 77 6F 72 6C 64|"};
    // Nine bytes of the login and then Close: the unfinished bytes come out as one out-of-frame
    // row on the sending side.
    QTest::newRow("a login left unfinished when the channel closes")
        << Feeds{sent(kLogin.left(9)), {Feed::Close, {}}}
        << QStringList{"Enviado|||(bytes fora de quadro)|********|7E 01 00 0C ********|"};
    // Code 18's payload is masked like the login's.
    QTest::newRow("PIN write") << Feeds{sent(frame(18, "4321"))}
                               << QStringList{"Enviado|1|18|PIN Number|********|********|ok"};
    // Codes 48 and 80 mask their payloads as well.
    QTest::newRow("APN password writes")
        << Feeds{sent(frame(48, "pw")), sent(frame(80, "pw"))}
        << QStringList{"Enviado|1|48|Password|********|********|ok",
                       "Enviado|1|80|Password do Simcard 2|********|********|ok"};
    // Codes 46 and 58 show their payloads as sent: 61 62 is "ab", 05 00 the two bytes given.
    QTest::newRow("other writes stay visible")
        << Feeds{sent(frame(46, "ab")), sent(frame(58, Bytes({5, 0})))}
        << QStringList{"Enviado|1|46|APN|2|61 62|ok", "Enviado|1|58|ID|2|05 00|ok"};
    // Read request (code 63) whose single payload byte 30 is parameter 48.
    const QString readRow = QStringLiteral("Enviado|1|63|Leitura|1|30|ok");
    // The answer starts with 3F (63) and ends by naming 48, so it is masked.
    QTest::newRow("answer to a read of 48 that names it")
        << Feeds{sent(frame(63, Bytes({48}))),
                 received(frame(254, Bytes({63, 3, 'a', 'b', 'c', 48})))}
        << QStringList{readRow, "Recebido|1|254|Resposta|********|3F ******** 30|ok"};
    // No trailing 48 in the answer, but the pending request asked for 48, so the request alone
    // masks it.
    QTest::newRow("answer to a read of 48 by the request")
        << Feeds{sent(frame(63, Bytes({48}))), received(frame(254, Bytes({63, 3, 'a', 'b', 'c'})))}
        << QStringList{readRow, "Recebido|1|254|Resposta|********|3F ********|ok"};
    // The request asked for 47, yet the answer's trailing 48 is enough to mask it.
    QTest::newRow("named answer of 48 after a later request")
        << Feeds{sent(frame(63, Bytes({47}))), received(frame(254, Bytes({63, 1, 'p', 48})))}
        << QStringList{"Enviado|1|63|Leitura|1|2F|ok",
                       "Recebido|1|254|Resposta|********|3F ******** 30|ok"};
    // 47 asked and named: all 4 answer bytes stay shown.
    QTest::newRow("answer to a read of 47 stays visible")
        << Feeds{sent(frame(63, Bytes({47}))), received(frame(254, Bytes({63, 1, 'u', 47})))}
        << QStringList{"Enviado|1|63|Leitura|1|2F|ok", "Recebido|1|254|Resposta|4|3F 01 75 2F|ok"};
    // A read of parameter 1 also gets its answer masked.
    QTest::newRow("memory part") << Feeds{sent(frame(63, Bytes({1}))),
                                          received(frame(254, Bytes({63, 9, 8, 7})))}
                                 << QStringList{"Enviado|1|63|Leitura|1|01|ok",
                                                "Recebido|1|254|Resposta|********|3F ********|ok"};
}

void tst_FrameLog::entries() {
    QFETCH(Feeds, feeds);
    QFETCH(QStringList, rows);
    QStringList got;
    // Every entry becomes its shown row and the whole list is compared, so a missing, extra or
    // reordered row fails.
    for (const LoggedFrame& entry : run(feeds))
        got << shown(entry);
    QCOMPARE(got, rows);
}

void tst_FrameLog::secretsNeverEnterTheRing() {
    const QList<LoggedFrame> entries = run({sent(kLogin), sent(frame(18, "4321"))});
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.at(0).crcOk); // judged on the real bytes, before they were blanked
    for (const LoggedFrame& entry : entries) {
        // The payload stored in each entry, not only its shown row, must lack both secrets.
        QVERIFY(!entry.payload.contains(kPassword));
        QVERIFY(!entry.payload.contains("4321"));
    }
}

void tst_FrameLog::keepsTheNewest500() {
    FrameLog log;
    FrameTap tap(log);
    // i runs from 0 through kKept, one frame more than the log keeps, so the oldest, i = 0, must
    // drop out.
    for (int i = 0; i <= FrameLog::kKept; ++i)
        tap.received(frame(254, Bytes({i & 0xFF, i >> 8})));
    const QList<LoggedFrame> entries = log.entries();
    QCOMPARE(entries.size(), 500);
    // The first survivor is i = 1, the last i = 500.
    QCOMPARE(entries.first().payload, Bytes({1, 0}));
    QCOMPARE(entries.last().payload, Bytes({500 & 0xFF, 500 >> 8}));
}

QTEST_GUILESS_MAIN(tst_FrameLog)
#include "tst_framelog.moc"
