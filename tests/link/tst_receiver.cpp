// The linear frame receiver against the one it replaced (ReferenceReceiver.h):
// on every buffer, every call until nothing more is found must give the same
// frame, count, bytesMsg and leftover buffer.
#include "ReferenceReceiver.h"
#include "link/Frame.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Receiver = void (*)(QByteArray&, int&, int&, QByteArray&);

// Strips spaces before decoding, so "7E 01" becomes two bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray repeat(const QByteArray& piece, int times) {
    return piece.repeated(times);
}

// A frame as the encoder builds it, with the CRC it computes or zero.
QByteArray frame(int id, int cmd, const QByteArray& payload, bool zeroCrc = false) {
    // The payload's size is passed as the length, so each frame built here declares its true
    // length.
    return MontaComando(id, cmd, payload.size(), payload, zeroCrc);
}

// The same frame with the CRC's high byte spoiled (still escaped where needed).
QByteArray badCrc(int id, int cmd, const QByteArray& payload) {
    QByteArray out = frame(id, cmd, payload);
    // The byte just before the last; the new value always differs from the old, since 0x01 becomes
    // 0x02 and anything else becomes 0x01.
    const int at = out.size() - 2;
    out[at] = static_cast<char>(out[at] == 0x01 ? 0x02 : 0x01);
    return out;
}

// What one receiver call left behind: its bytesMsg, the count and buffer it may have changed, and
// its frame output.
struct Call {
    int bytesMsg;
    int count;
    QByteArray frame;
    QByteArray buffer;
};

// Calls the receiver until it finds nothing, recording what each call left.
QList<Call> drain(Receiver receive, QByteArray buffer, int count) {
    QList<Call> calls;
    // found starts as a marker and is never reset between calls, so a receiver that leaves it
    // alone on a miss matches only a receiver that does the same.
    QByteArray found = "untouched";
    // The guard ends the loop after 10000 calls even if a receiver never reports -1.
    for (int guard = 0; guard < 10000; ++guard) {
        // bytesMsg is reset for each call while count and buffer carry over, so every call sees
        // what the previous one left.
        int bytesMsg = 0;
        receive(buffer, count, bytesMsg, found);
        calls.append({bytesMsg, count, found, buffer});
        // The call that returns -1 is already recorded, so what it does to the buffer is compared
        // too.
        if (bytesMsg == -1)
            break;
    }
    return calls;
}

void compareDrains(const QByteArray& buffer, int count) {
    // drain takes the buffer by value, so both receivers start from the same bytes.
    const QList<Call> expected = drain(reference::ValidaPacote, buffer, count);
    const QList<Call> actual = drain(ValidaPacote, buffer, count);
    // Hex dump plus count, printed with any mismatch so the failing input can be replayed.
    const QByteArray input = buffer.toHex(' ') + " count " + QByteArray::number(count);
    // Equal call counts first, so the loop below stays in range for both lists.
    QVERIFY2(actual.size() == expected.size(), input.constData());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(actual[i].bytesMsg == expected[i].bytesMsg, input.constData());
        QVERIFY2(actual[i].count == expected[i].count, input.constData());
        QVERIFY2(actual[i].frame == expected[i].frame, input.constData());
        QVERIFY2(actual[i].buffer == expected[i].buffer, input.constData());
    }
}

// Random bytes drawn mostly from the ones that matter to the receiver.
QByteArray randomBytes(QRandomGenerator& random, int size) {
    // About one byte in three is drawn from these eight; the rest are uniform over all 256 values.
    static const char special[] = {0x7E, 0x7D, 0x7F, 0x00, 0x5D, 0x5E, 0x5F, 0x01};
    QByteArray out(size, Qt::Uninitialized);
    for (char& b : out)
        b = random.bounded(3) == 0 ? special[random.bounded(8)] : char(random.bounded(256));
    return out;
}

QByteArray randomFrame(QRandomGenerator& random) {
    const QByteArray payload = randomBytes(random, random.bounded(12));
    // Id 126 (0x7E, the start byte) one time in three, so the id field needs escaping; otherwise 0
    // to 299.
    const int id = random.bounded(3) == 0 ? 126 : random.bounded(300);
    // Cases 2 and 3 give a valid frame of code 254, so two fifths of frames are good.
    switch (random.bounded(5)) {
    case 4: // a frame carrying frames, so candidates overlap
        // Each nested call recurses again only one time in five, so nesting stays shallow and
        // ends.
        return badCrc(id, 3, randomFrame(random) + randomBytes(random, 3) + randomFrame(random));
    case 0:
        return badCrc(id, random.bounded(256), payload);
    case 1:
        // Valid frame but with zero in place of the CRC.
        return frame(id, 254, payload, true);
    default:
        return frame(id, 254, payload);
    }
}

// Noise, frames and pieces of frames in random order.
QByteArray randomBuffer(QRandomGenerator& random) {
    QByteArray out;
    // bounded(1, 8) excludes 8: one to seven pieces.
    const int pieces = random.bounded(1, 8);
    for (int i = 0; i < pieces; ++i) {
        switch (random.bounded(3)) {
        case 0:
            out += randomBytes(random, random.bounded(20));
            break;
        case 1:
            out += randomFrame(random);
            break;
        default:
            // A prefix of 4 to 11 bytes, cutting the frame short whenever it is longer than that.
            out += randomFrame(random).left(random.bounded(4, 12));
            break;
        }
    }
    return out;
}

} // namespace

class tst_Receiver : public QObject {
    Q_OBJECT
private slots:
    void hostileShapes_data() {
        QTest::addColumn<QByteArray>("buffer");
        // A fixed complete frame, appended to other shapes below.
        const QByteArray ack = hex("7E 01 00 FE 01 00 11 A1 EE 7F");
        const QByteArray escapedId = frame(126, 254, hex("7D 7E 7F"));
        const QByteArray escapedZero = frame(126, 3, hex("7D 7E 7F 00"), true);
        // 3000 start bytes: each may begin a candidate, yet none ends in a frame.
        QTest::newRow("all start bytes") << QByteArray(3000, char(0x7E));
        QTest::newRow("start/escape pairs") << repeat(hex("7E 7D"), 1500);
        QTest::newRow("escape/start pairs") << repeat(hex("7D 7E"), 1500);
        QTest::newRow("start, escape, end") << repeat(hex("7E 7D 7F"), 1000);
        QTest::newRow("all escapes then a frame") << QByteArray(500, char(0x7D)) + ack;
        // Two valid frames per copy whose fields need escaping, the second with a zero CRC.
        QTest::newRow("valid frames with escapes") << repeat(escapedId + escapedZero, 40);
        QTest::newRow("escaped frames with bad crcs") << repeat(badCrc(126, 9, hex("7D 7E")), 80);
        QTest::newRow("bad crcs then a good frame")
            << repeat(badCrc(126, 9, hex("7D 7E")), 20) + escapedId;
        // Each copy lacks its last two bytes, so no copy ends properly.
        QTest::newRow("truncated frames") << repeat(escapedId.left(escapedId.size() - 2), 60);
        QTest::newRow("frames inside noise")
            << repeat(hex("55 7E 7D AA") + ack + hex("7E") + escapedId, 30);
        // A header whose length reaches beyond the buffer, then fifty more short fragments.
        QTest::newRow("length reaching past the end")
            << hex("7E 01 00 03 FF FF 00 00 7F") + repeat(hex("7E 01 00 03 F0 00"), 50);
        QTest::newRow("escaped length reaching past the end")
            << repeat(hex("7E 7D 5E 00 03 FF 7F 7F"), 100);
        QTest::newRow("escape pairs inside a frame")
            << hex("7E 01 00 03 02 00 7D 7D 7D 5D 00 00 7F") + ack;
        QTest::newRow("escape before the end byte")
            << hex("7E 01 00 03 01 00 41 00 7D 7F 7F 7E 01 00 03 00 00 00 00 7F");
        QTest::newRow("nested escapes")
            << hex("7E 01 00 03 01 00 7D 5D 5E 00 00 7F") + hex("7E 01 00 03 00 00 7D 5D 7F 7F");
        QTest::newRow("frames past the crc window")
            << QByteArray(190, 'n') + repeat(frame(1, 254, QByteArray(20, 'x')), 5) +
                   frame(1, 254, hex("7D"), true);
        QTest::newRow("rejected candidate inside a rejected candidate")
            << badCrc(1, 3, hex("7E 01 00 03 01 00 7D 41 12 34 7F 7D 7D 7D")) + ack;
        QTest::newRow("start bytes before frames") << QByteArray(40, char(0x7E)) + ack + ack;
        // The fixed frame without its last three bytes.
        QTest::newRow("short") << hex("7E 01 00 FE 01 00 11");
    }
    void hostileShapes() {
        QFETCH(QByteArray, buffer);
        // First with count equal to the buffer's size.
        compareDrains(buffer, buffer.size());
        // A count short of the buffer's size, as left when a buffer was emptied.
        compareDrains(buffer + hex("7E 01 00 FE 01 00 11 A1 EE 7F"), buffer.size());
    }

    void randomBuffers() {
        // Fixed seed, so every run tests the same 4000 buffers and a failure repeats.
        QRandomGenerator random(20261213);
        for (int round = 0; round < 4000; ++round) {
            const QByteArray buffer = randomBuffer(random);
            // count is the size, or 0 to 2 short: bounded(2) picks whether to shorten and
            // bounded(3) by how much; size 30 with draws 1 and 2 gives 28.
            compareDrains(buffer, buffer.size() - random.bounded(2) * random.bounded(3));
            // QVERIFY2 inside compareDrains returns only from that helper, so the loop checks here
            // and stops at the first failing buffer.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void randomBytesOnly() {
        QRandomGenerator random(7);
        for (int round = 0; round < 2000; ++round) {
            const QByteArray buffer = randomBytes(random, random.bounded(300));
            compareDrains(buffer, buffer.size());
            if (QTest::currentTestFailed())
                return;
        }
    }

    void escapeRemovalHelper() {
        QRandomGenerator random(99);
        for (int round = 0; round < 3000; ++round) {
            const QByteArray input = randomBytes(random, random.bounded(40));
            const int count = input.size() - random.bounded(2) * random.bounded(3);
            // start and finish reach a little below 0 and past the input's end, so both versions
            // must also agree on bounds outside the buffer.
            const int start = random.bounded(-2, 42);
            const int finish = random.bounded(-2, 45);
            QByteArray expected = input;
            int expectedCount = count;
            // Each version works on its own copy of the input and count, then both results are
            // compared.
            reference::TiraCharEsc(expected, expectedCount, start, finish);
            QByteArray actual = input;
            int actualCount = count;
            TiraCharEsc(actual, actualCount, start, finish);
            const QByteArray what = input.toHex(' ') + " " + QByteArray::number(count) + " " +
                                    QByteArray::number(start) + " " + QByteArray::number(finish);
            QVERIFY2(actual == expected, what.constData());
            QVERIFY2(actualCount == expectedCount, what.constData());
        }
    }
};

QTEST_GUILESS_MAIN(tst_Receiver)
#include "tst_receiver.moc"
