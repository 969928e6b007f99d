/*
 * Checks the frame codec: crc16 against a fixed check value, encodeFrame against known wire bytes,
 * and FrameReceiver against streams with noise, escapes, bad CRCs, wrong lengths and cut-off
 * frames. Each encode row is also fed to a receiver, and every decoded field must match what went
 * in. Each receiver row is fed once in a single read and once byte by byte, so the output must not
 * depend on how reads split the stream. Frames are compared as upper-case spaced hex text, which
 * makes a mismatch readable byte by byte.
 */
#include "tst_sim.h"

#include "sim/FrameReceiver.h"

#include <QTest>

using sim::CrcMode;

namespace {

// kAck17 is the same frame that the "ack of 17 from unit 1" row encodes from identifier 1, code
// 254 and payload 11. kVersion is used in the receiver rows and is never encoded here.
const char* const kAck17 = "7E 01 00 FE 01 00 11 A1 EE 7F";
const char* const kVersion = "7E 01 00 FE 05 00 09 02 03 01 00 D6 23 7F";

// Calls next() until it returns nothing, so it drains every complete frame the receiver holds,
// including frames fed earlier and not yet taken. Each frame is rendered from its unescaped bytes,
// so escaped input shows up with the escapes removed.
QStringList framesOf(sim::FrameReceiver& receiver) {
    QStringList frames;
    while (const auto frame = receiver.next())
        frames << QString::fromLatin1(frame->unescaped.toHex(' ').toUpper());
    return frames;
}

} // namespace

void SimTest::crcCheckValue() {
    // "123456789" is the customary CRC check input, and the expected value fixes which CRC-16
    // variant crc16 computes.
    QCOMPARE(sim::crc16("123456789"), quint16(0x4B37));
}

void SimTest::encodeVectors_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<CrcMode>("crc");
    QTest::addColumn<QByteArray>("wire");

    // The identifier and the length go low byte first. A 7E in the identifier or the payload must
    // leave as 7D 5E, so 7E is seen only as the start byte. The Zero mode puts 00 00 in the CRC
    // field instead of a computed value.
    QTest::newRow("run, unit 1") << 1 << 17 << hex("01") << CrcMode::Correct
                                 << hex("7E 01 00 11 01 00 01 94 F6 7F");
    QTest::newRow("ack of 17 from unit 1")
        << 1 << 254 << hex("11") << CrcMode::Correct << hex(kAck17);
    QTest::newRow("identifier 126 escaped")
        << 126 << 9 << hex("00") << CrcMode::Correct << hex("7E 7D 5E 00 09 01 00 00 58 59 7F");
    QTest::newRow("payload 7E escaped")
        << 1 << 17 << hex("7E") << CrcMode::Correct << hex("7E 01 00 11 01 00 7D 5E D5 16 7F");
    QTest::newRow("zero CRC field")
        << 1 << 17 << hex("01") << CrcMode::Zero << hex("7E 01 00 11 01 00 01 00 00 7F");
}

// Encodes to the known bytes, and the receiver gives back what went in.
void SimTest::encodeVectors() {
    QFETCH(int, id);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(CrcMode, crc);
    QFETCH(QByteArray, wire);

    // The int columns are narrowed here: the identifier to 16 bits, the code to 8.
    const sim::Frame encoded = sim::encodeFrame(quint16(id), quint8(code), payload, crc);
    QCOMPARE(encoded.wire.toHex(' '), wire.toHex(' '));

    sim::FrameReceiver receiver;
    receiver.feed(wire);
    const auto decoded = receiver.next();
    QVERIFY(decoded);
    QCOMPARE(decoded->id(), quint16(id));
    QCOMPARE(decoded->code(), quint8(code));
    QCOMPARE(decoded->payload(), payload);
    // wire keeps the escaped bytes as they arrived, while unescaped must equal what encodeFrame
    // built before escaping.
    QCOMPARE(decoded->wire, wire);
    QCOMPARE(decoded->unescaped, encoded.unescaped);
}

void SimTest::receiver_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("rejected");

    const QString ack17 = QString::fromLatin1(kAck17);
    const QString version = QString::fromLatin1(kVersion);
    // The noise includes 7F and 7D, bytes that could end a frame or begin an escape. No 7E comes
    // before them, so they are skipped and no rejection is counted.
    QTest::newRow("noise before a frame")
        << hex("00 41 7F 7D 0D 0A") + hex(kAck17) << QStringList{ack17} << 0;
    QTest::newRow("two frames in one read")
        << hex(kAck17) + hex(kVersion) << QStringList{ack17, version} << 0;
    QTest::newRow("zero CRC accepted unchecked")
        << hex("7E 01 00 11 01 00 01 00 00 7F")
        << QStringList{QStringLiteral("7E 01 00 11 01 00 01 00 00 7F")} << 0;
    // Only the last CRC byte differs from the valid run frame. The frame counts as one rejection,
    // and parsing picks up again at the next 7E.
    QTest::newRow("bad CRC dropped, next frame taken")
        << hex("7E 01 00 11 01 00 01 94 F7 7F") + hex(kAck17) << QStringList{ack17} << 1;
    // The length field says 2 while only one payload byte comes before the CRC.
    QTest::newRow("length field disagrees")
        << hex("7E 01 00 11 02 00 01 64 F6 7F") << QStringList{} << 1;
    // A 7E arriving inside an unfinished frame starts a new frame, and the abandoned start is not
    // counted as a rejection.
    QTest::newRow("cut-off frame, then a whole one")
        << hex("7E 01 00 11 01") + hex(kAck17) << QStringList{ack17} << 0;
    QTest::newRow("escaped identifier")
        << hex("7E 7D 5E 00 09 01 00 00 58 59 7F")
        << QStringList{QStringLiteral("7E 7E 00 09 01 00 00 58 59 7F")} << 0;
    // A 7D followed directly by the end byte leaves the escape unfinished, and the frame is
    // rejected once.
    QTest::newRow("escape cut short by the end byte")
        << hex("7E 01 00 11 01 00 01 94 7D 7F") << QStringList{} << 1;
    // Both "7E 01 7F" and "7E 7F" end before a full frame could fit, so there are two rejections.
    QTest::newRow("too short") << hex("7E 01 7F 7E 7F") << QStringList{} << 2;
    // Without an end byte, the bytes stay buffered: no frame comes out and nothing is rejected.
    QTest::newRow("end byte not yet here")
        << hex("7E 01 00 FE 01 00 11 A1 EE") << QStringList{} << 0;
}

// The same stream fed in one read and one byte at a time gives the same frames.
void SimTest::receiver() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, frames);
    QFETCH(int, rejected);

    sim::FrameReceiver whole;
    whole.feed(stream);
    QCOMPARE(framesOf(whole), frames);
    QCOMPARE(whole.rejectedCount(), rejected);

    sim::FrameReceiver byByte;
    QStringList collected;
    // Frames are collected after every single byte, so a frame must come out as soon as its end
    // byte arrives.
    for (const char c : stream) {
        byByte.feed(QByteArray(1, c));
        collected += framesOf(byByte);
    }
    QCOMPARE(collected, frames);
    QCOMPARE(byByte.rejectedCount(), rejected);
}
