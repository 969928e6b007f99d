/*
 * Tests the frame code: the CRC, the byte and word helpers, MontaComando's encoding and
 * ValidaPacote's search of a receive buffer. As the encode rows lay it out, a frame is a 7E start,
 * the identifier low byte then high byte, the command, the length low then high, the payload, the
 * CRC low then high, and a 7F end. Inside a frame, the bytes 7D, 7E and 7F go out as 7D followed
 * by the byte XOR 0x20. ValidaPacote takes the buffer and its held count by reference. It cuts out
 * the first frame that passes its checks and hands it back unescaped with its size, or reports -1
 * when it finds none.
 */
#include "link/Frame.h"
#include "platform/Prompts.h"

#include <QTest>

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds a frame with a correct CRC by the receiver's own rule: the unescaped
// frame, then escaped on the wire.
QByteArray wire(const QByteArray& unescaped) {
    // Only the bytes between the first and the last are escaped; those two become 7E and 7F
    // whatever they were. The CRC field is copied like any other byte, so the rows built here
    // carry 00 00, which the receiver accepts without checking.
    QByteArray out(1, char(0x7E));
    for (int i = 1; i < unescaped.size() - 1; ++i) {
        const auto b = static_cast<quint8>(unescaped[i]);
        // For example, 0x7D becomes 7D 5D and 0x7E becomes 7D 5E.
        if (b == 0x7D || b == 0x7E || b == 0x7F)
            out.append(char(0x7D)).append(char(b ^ 0x20));
        else
            out.append(char(b));
    }
    return out.append(char(0x7F));
}

// What one ValidaPacote call leaves behind: its size result, the frame output, the held part of
// the buffer and the count.
struct Received {
    int bytesMsg;
    QByteArray frame;
    QByteArray rest;
    int count;
};

// The buffer is taken by value, so each call works on its own copy. The frame starts as untouched
// so a row can show the output was not written, and rest is cut to count because bytes past count
// can stay in the array after a removal.
Received receive(QByteArray buffer) {
    int count = buffer.size();
    int bytesMsg = 0;
    QByteArray frame = "untouched";
    ValidaPacote(buffer, count, bytesMsg, frame);
    return {bytesMsg, frame, buffer.left(count), count};
}

} // namespace

class tst_Frame : public QObject {
    Q_OBJECT
private slots:
    void crc_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        // Empty input gives 0xFFFF. The last row runs the CRC over a frame's contents together
        // with its two CRC bytes, low byte first, and gets 0, the result the receiver checks for.
        QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
        QTest::newRow("nothing") << QByteArray() << 0xFFFF;
        // 0xF694 appears in the encoded run command below as 94 F6, low byte first.
        QTest::newRow("run command without its crc") << hex("01 00 11 01 00 01") << 0xF694;
        QTest::newRow("whole frame ends at 0") << hex("01 00 FE 01 00 11 A1 EE") << 0;
    }
    void crc() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(Crc16(bytes)), crc);
    }

    void byteHelpers_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("zero") << 0 << 0 << 0;
        QTest::newRow("one") << 1 << 1 << 0;
        QTest::newRow("126") << 126 << 126 << 0;
        QTest::newRow("0x1234") << 0x1234 << 0x34 << 0x12;
        QTest::newRow("65535") << 65535 << 0xFF << 0xFF;
        // The rows expect the high byte from division toward zero: -1 gives 0, while -300 gives
        // -1, masked to 0xFF. The low byte is the low eight bits in two's complement, 0xD4 for
        // -300.
        QTest::newRow("-1 truncates toward zero") << -1 << 0xFF << 0;
        QTest::newRow("-300") << -300 << 0xD4 << 0xFF;
    }
    void byteHelpers() {
        QFETCH(int, value);
        QFETCH(int, lo);
        QFETCH(int, hi);
        QCOMPARE(LoByte(value), lo);
        QCOMPARE(HiByte(value), hi);
    }

    void wordFromBytes() {
        // The first argument is the high byte.
        QCOMPARE(WordFromBytes(0x12, 0x34), 0x1234);
        QCOMPARE(WordFromBytes(0xFF, 0xFF), 65535);
        QCOMPARE(Vetor(0x7E), QByteArray(1, char(0x7E)));
    }

    void encode_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("bypass");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("run command")
            << 1 << 17 << hex("01") << false << hex("7E 01 00 11 01 00 01 94 F6 7F");
        QTest::newRow("acknowledgment")
            << 1 << 254 << hex("11") << false << hex("7E 01 00 FE 01 00 11 A1 EE 7F");
        QTest::newRow("escaped identifier")
            << 126 << 9 << hex("00") << false << hex("7E 7D 5E 00 09 01 00 00 58 59 7F");
        // Bypass writes 00 00 in place of the CRC. In the row above, identifier 126 goes out as 7D
        // 5E.
        QTest::newRow("bypass checksum")
            << 1 << 17 << hex("01") << true << hex("7E 01 00 11 01 00 01 00 00 7F");
        // An empty payload still carries a two-byte length of zero.
        QTest::newRow("no payload")
            << 1 << 83 << QByteArray() << true << hex("7E 01 00 53 00 00 00 00 7F");
        QTest::newRow("payload escapes") << 1 << 3 << hex("7D 7E 7F") << true
                                         << hex("7E 01 00 03 03 00 7D 5D 7D 5E 7D 5F 00 00 7F");
    }
    void encode() {
        QFETCH(bool, bypass);
        QFETCH(QByteArray, payload);
        QFETCH(int, id);
        QFETCH(int, cmd);
        QFETCH(QByteArray, expected);
        const QByteArray frame = MontaComando(id, cmd, payload.size(), payload, bypass);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // Searching identifiers for a CRC byte that needs escaping proves the CRC
    // field is escaped on the wire and de-escaped by the receiver.
    void crcBytesEscapedBothWays() {
        int found = 0;
        // The search stops after three hits or 3000 identifiers, and found > 0 at the end fails
        // the test if none turned up.
        for (int id = 1; id < 3000 && found < 3; ++id) {
            const QByteArray frame = MontaComando(id, 17, 1, hex("01"), false);
            // The two bytes before the end marker hold a 7D only when the CRC's high byte was
            // escaped, since an escaped low byte alone puts its 7D one byte earlier.
            const QByteArray crcField = frame.mid(frame.size() - 3, 2);
            // Frames whose identifier was escaped are skipped, so the only escape is in the CRC
            // and the command stays at index 3.
            if (!crcField.contains(char(0x7D)) || frame.left(3).contains(char(0x7D)))
                continue;
            ++found;
            const Received r = receive(frame);
            // 10 is the unescaped size; count falling to 0 shows the longer wire form was removed
            // whole.
            QCOMPARE(r.bytesMsg, 10);
            QCOMPARE(r.frame.size(), 10);
            QCOMPARE(quint8(r.frame[3]), quint8(17));
            QCOMPARE(r.count, 0);
        }
        QVERIFY(found > 0);
    }

    void receiveFrame_data() {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("bytesMsg");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("rest");

        const QByteArray ack = hex("7E 01 00 FE 01 00 11 A1 EE 7F");
        const QByteArray id126 = hex("7E 7D 5E 00 09 01 00 00 58 59 7F");
        const QByteArray untouched = "untouched";
        QTest::newRow("acknowledgment") << ack << 10 << ack << QByteArray();
        QTest::newRow("escaped identifier")
            << id126 << 10 << hex("7E 7E 00 09 01 00 00 58 59 7F") << QByteArray();
        QTest::newRow("zero crc accepted unchecked")
            << hex("7E 01 00 11 01 00 01 00 00 7F") << 10 << hex("7E 01 00 11 01 00 01 00 00 7F")
            << QByteArray();
        QTest::newRow("payload 7E de-escaped")
            << hex("7E 01 00 03 01 00 7D 5E 00 00 7F") << 10 << hex("7E 01 00 03 01 00 7E 00 00 7F")
            << QByteArray();
        QTest::newRow("short buffer")
            << hex("7E 01 00 FE 01 00 11") << -1 << untouched << hex("7E 01 00 FE 01 00 11");
        // Bytes before the frame, a stray 7E among them, stay at the front while the frame is cut
        // out from behind them.
        QTest::newRow("noise stays in front")
            << hex("55 AA 7E") + ack << 10 << ack << hex("55 AA 7E");
        QTest::newRow("end byte missing") << hex("7E 01 00 FE 01 00 11 A1 EE") + hex("00") << -1
                                          << untouched << hex("7E 01 00 FE 01 00 11 A1 EE 00");
        // The declared length of 2 runs past the data held, so the frame stays in place and still
        // escaped.
        QTest::newRow("partial frame keeps escapes")
            << hex("7E 01 00 03 02 00 7D 5E 7D 5D 00") << -1 << untouched
            << hex("7E 01 00 03 02 00 7D 5E 7D 5D 00");
        QTest::newRow("wrong crc") << hex("7E 01 00 FE 01 00 11 A1 EF 7F") << -1 << untouched
                                   << hex("7E 01 00 FE 01 00 11 A1 EF 7F");
        // The failing frame is skipped, not discarded, and the scan carries on to the good frame
        // after it.
        QTest::newRow("bad frame before good one")
            << hex("7E 01 00 FE 01 00 11 A1 EF 7F") + ack << 10 << ack
            << hex("7E 01 00 FE 01 00 11 A1 EF 7F");
        QTest::newRow("escaped code") << wire(hex("7E 01 00 7E 00 00 00 00 7F")) << 9
                                      << hex("7E 01 00 7E 00 00 00 00 7F") << QByteArray();
        // A length of 0x7D is itself escaped. Six header bytes, 125 payload bytes, 2 CRC bytes and
        // the start and end markers make 134 unescaped.
        QTest::newRow("escaped length")
            << wire(hex("7E 01 00 03 7D 00") + QByteArray(0x7D, 'a') + hex("00 00 7F")) << 134
            << hex("7E 01 00 03 7D 00") + QByteArray(0x7D, 'a') + hex("00 00 7F") << QByteArray();
        // Identifier 32767 has a high byte of 7F, which is escaped on the wire; the expected frame
        // appends the CRC of the unescaped contents, low byte first.
        const QByteArray id32767 = hex("FF 7F FE 01 00 0C");
        const quint16 crc = Crc16(id32767);
        QTest::newRow("escaped identifier high byte (32767)")
            << MontaComando(32767, 254, 1, hex("0C"), false) << 10
            << hex("7E") + id32767 + char(crc & 0xFF) + char(crc >> 8) + hex("7F") << QByteArray();
    }
    void receiveFrame() {
        QFETCH(QByteArray, buffer);
        QFETCH(int, bytesMsg);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, rest);
        const Received r = receive(buffer);
        QCOMPARE(r.bytesMsg, bytesMsg);
        QCOMPARE(r.frame.toHex(' '), frame.toHex(' '));
        QCOMPARE(r.rest.toHex(' '), rest.toHex(' '));
    }

    void twoFramesOneAfterTheOther() {
        const QByteArray first = hex("7E 01 00 FE 01 00 11 A1 EE 7F");
        const QByteArray second = MontaComando(1, 254, 1, hex("0C"), false);
        QByteArray buffer = first + second;
        int count = buffer.size();
        int bytesMsg = 0;
        QByteArray frame;
        ValidaPacote(buffer, count, bytesMsg, frame);
        QCOMPARE(frame, first);
        // Each call takes only one frame; the second is shifted to the front and stays held.
        QCOMPARE(count, second.size());
        ValidaPacote(buffer, count, bytesMsg, frame);
        QCOMPARE(frame, second);
        QCOMPARE(count, 0);
        // The buffer keeps the last frame readable once emptied.
        QCOMPARE(buffer, second);
    }

    // The escaped identifier makes the wire frame one byte longer than the 10 reported. Count
    // drops by the full wire length, which leaves only the three noise bytes.
    void noiseLowersCountByEscapedLength() {
        const QByteArray escaped = MontaComando(126, 9, 1, hex("00"), false);
        QByteArray buffer = hex("01 02 03") + escaped;
        int count = buffer.size();
        int bytesMsg = 0;
        QByteArray frame;
        ValidaPacote(buffer, count, bytesMsg, frame);
        QCOMPARE(bytesMsg, escaped.size() - 1);
        QCOMPARE(count, 3);
        QCOMPARE(buffer.left(count), hex("01 02 03"));
    }

    // Only buffer positions below 200 take part in the CRC check.
    void crcWindowEndsAtPosition200_data() {
        QTest::addColumn<int>("noise");
        QTest::addColumn<bool>("zeroCrc");
        QTest::addColumn<int>("bytesMsg");
        // A 50-byte payload makes a 59-byte frame. Behind 100 noise bytes it ends at position 158.
        // Behind 150 it runs to 208, so the CRC window cuts it short and the check fails, unless a
        // zero CRC field skips the check.
        QTest::newRow("frame inside the window") << 100 << false << 59;
        QTest::newRow("frame reaching position 200") << 150 << false << -1;
        QTest::newRow("zero crc is not checked") << 150 << true << 59;
    }
    void crcWindowEndsAtPosition200() {
        QFETCH(bool, zeroCrc);
        QFETCH(int, noise);
        QFETCH(int, bytesMsg);
        const QByteArray frame = MontaComando(1, 3, 50, QByteArray(50, 'x'), zeroCrc);
        QByteArray buffer = QByteArray(noise, 'n') + frame;
        int count = buffer.size();
        int found = 0;
        QByteArray out;
        ValidaPacote(buffer, count, found, out);
        QCOMPARE(found, bytesMsg);
    }

    void escapeHelpers() {
        QByteArray buffer = hex("7E 7D 5E 7D 5D 41 7F");
        // The escapes are at positions 1 and 3, and each one found also moves the end of the
        // search one byte further on.
        QCOMPARE(ContaCharEsc(buffer, buffer.size(), 0, 4), 2);
        QCOMPARE(ContaCharEsc(buffer, 3, 0, 10), 1); // never past the last byte held
        int count = buffer.size();
        // Each 7D is removed and the byte after it is XORed with 0x20, so 5E becomes 7E and 5D
        // becomes 7D; count falls from 7 to 5.
        TiraCharEsc(buffer, count, 0, 6);
        QCOMPARE(buffer.left(count), hex("7E 7E 7D 41 7F"));
    }

    void tiraBytesKeepsFrontAndShrinks() {
        QByteArray buffer = hex("01 02 03 04 05");
        int count = 5;
        // Bytes after the removed span move down, and the array shrinks to the new count.
        tiraBytes(buffer, count, 1, 2);
        QCOMPARE(count, 3);
        QCOMPARE(buffer, hex("01 04 05"));
        // Removing everything brings count to 0 while the array keeps its old bytes.
        tiraBytes(buffer, count, 0, 3);
        QCOMPARE(count, 0);
        QCOMPARE(buffer, hex("01 04 05"));
    }

    // A payload shorter than the length given is reported under the encoder's
    // name, and the frame is still built from what is there.
    void shortPayloadIsReported() {
        Prompts::Script prompts;
        // The length is declared as 2, but only one payload byte is given.
        const QByteArray frame = MontaComando(1, 3, 2, hex("05"), false);
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].title, QStringLiteral("MontaComando"));
        QCOMPARE(prompts.shown()[0].text, QStringLiteral("MontaComando: 9 Subscript out of range"));
        // The header still declares 2, and the one byte present follows it.
        QCOMPARE(frame.left(7), hex("7E 01 00 03 02 00 05"));
    }
};

QTEST_GUILESS_MAIN(tst_Frame)
#include "tst_frame.moc"
