// Payload layouts of the parameter writes and the capability bands that pick them.
#include "config/ParameterEncoding.h"
#include "config/WriteParameters.h"
#include "link/Failure.h"
#include "support/TestBytes.h"

#include <QTest>

namespace {

// The version reply for V1.V2.V3 build V4, as the runner hands it back.
QByteArray versionReply(int v1, int v2, int v3, int v4) {
    // The four version parts sit at positions 7 to 10, between a fixed leading run and a fixed
    // closing run. Cutting the reply to ten bytes, as shortReplyFails does, therefore drops the
    // build number.
    return Bytes({0x7E, 1, 0, 254, 5, 0, 9, v1, v2, v3, v4, 0, 0, 0x7F});
}

// Runs an encoder and gives its bytes, or the failure's number as one int.
template <typename Encode> QVariant outcome(Encode&& encode) {
    // Both results travel as one QVariant, so a data row can expect either a byte array or an int.
    // A row that expects bytes fails if the encoder throws, because an int and a QByteArray never
    // compare equal. Only Failure is caught, so any other exception escapes and aborts the test
    // function.
    try {
        return encode();
    } catch (const Failure& f) {
        return f.number();
    }
}

// These are the failure numbers the encoders are expected to throw; rows compare them as plain
// ints through outcome().
constexpr int kOverflow = 6;
constexpr int kSubscript = 9;
constexpr int kTypeMismatch = 13;
constexpr int kInvalidCall = 5;

} // namespace

class tst_ParameterEncoding : public QObject {
    Q_OBJECT

private slots:
    // The identifier comes out as two bytes, low byte first: 300 is 0x012C, which gives 0x2C then
    // 0x01. Fractions round half to even, so 2.5 gives 2, and blanks around the number are
    // accepted. Text that is not wholly a number is a type mismatch, and values outside 0 to 32767
    // overflow.
    void newIdentifier_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("300 low byte first") << "300" << QVariant(Bytes({0x2C, 0x01}));
        QTest::newRow("32767, the highest the tool addresses")
            << "32767" << QVariant(Bytes({0xFF, 0x7F}));
        QTest::newRow("halves to even") << "2.5" << QVariant(Bytes({2, 0}));
        QTest::newRow("surrounding blanks") << " 7 " << QVariant(Bytes({7, 0}));
        QTest::newRow("not a number") << "12a" << QVariant(kTypeMismatch);
        QTest::newRow("above 32767: no command would reach the unit again")
            << "32768" << QVariant(kOverflow);
        QTest::newRow("negative") << "-1" << QVariant(kOverflow);
    }
    void newIdentifier() {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The encoder's QByteArray is wrapped in a QVariant so that it can be compared with rows
        // holding either bytes or a failure number.
        QCOMPARE(outcome([&] { return QVariant(NewIdentifierBytes(text)); }), expected);
    }

    // TextBytes and SecondHostNameBytes agree on every row except the empty one: there the second
    // host name still sends a single zero byte, while plain text sends nothing. Characters go
    // through the Windows-1252 code page, so ã becomes 0xE3 and € becomes 0x80, and a character
    // the page lacks, such as the arrow, becomes '?'.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("secondHost");
        QTest::newRow("ascii") << "gprs.net" << QByteArray("gprs.net") << QByteArray("gprs.net");
        QTest::newRow("empty") << "" << QByteArray() << Bytes({0});
        QTest::newRow("windows-1252") << QString::fromUtf8("São€") << Bytes({'S', 0xE3, 'o', 0x80})
                                      << Bytes({'S', 0xE3, 'o', 0x80});
        QTest::newRow("outside the code page")
            << QString::fromUtf8("a→b") << QByteArray("a?b") << QByteArray("a?b");
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, secondHost);
        QCOMPARE(TextBytes(text), plain);
        QCOMPARE(SecondHostNameBytes(text), secondHost);
    }

    // Non-empty text passes through as its bytes, and empty text is refused with the invalid-call
    // failure instead of encoding to nothing.
    void requiredTextRefusesEmpty() {
        QCOMPARE(RequiredTextBytes("1234"), QByteArray("1234"));
        QCOMPARE(outcome([] { return QVariant(RequiredTextBytes("")); }), QVariant(kInvalidCall));
    }

    // AddressParts keeps only four parts, so anything after a fourth dot is dropped. The search
    // for each closing dot starts one character past the part's start, which is why "1..2.3.4"
    // yields ".2"; that part converts to 0.2 and rounds to 0. Blanks around a part are accepted,
    // trailing letters are a type mismatch, and 256 overflows.
    void address_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("dotted") << "192.168.0.1" << QStringList{"192", "168", "0", "1"}
                                << QVariant(Bytes({192, 168, 0, 1}));
        QTest::newRow("after a fourth dot")
            << "10.0.0.7.99" << QStringList{"10", "0", "0", "7"} << QVariant(Bytes({10, 0, 0, 7}));
        QTest::newRow("part starting with a dot")
            << "1..2.3.4" << QStringList{"1", ".2", "3", "4"} << QVariant(Bytes({1, 0, 3, 4}));
        QTest::newRow("blanks around a part")
            << "1. 2 .3.4" << QStringList{"1", " 2 ", "3", "4"} << QVariant(Bytes({1, 2, 3, 4}));
        QTest::newRow("letters") << "a.b.c.d" << QStringList{"a", "b", "c", "d"}
                                 << QVariant(kTypeMismatch);
        QTest::newRow("trailing letters")
            << "10.0.0.1x" << QStringList{"10", "0", "0", "1x"} << QVariant(kTypeMismatch);
        QTest::newRow("part above 255")
            << "10.0.0.256" << QStringList{"10", "0", "0", "256"} << QVariant(kOverflow);
        // With only two dots the split itself fails with the subscript number, so the row gives no
        // parts to compare.
        QTest::newRow("third dot missing") << "192.168.0" << QStringList() << QVariant(kSubscript);
    }
    void address() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QFETCH(QVariant, expected);
        // An empty list marks a row whose split cannot succeed; in that case only AddressBytes is
        // checked.
        if (!parts.isEmpty())
            QCOMPARE(AddressParts(text), parts);
        QCOMPARE(outcome([&] { return QVariant(AddressBytes(text)); }), expected);
    }

    // PortBytes sends the high byte first (8080 is 0x1F90) and takes only the leading number of
    // the text, so "80abc" gives 80 instead of a type mismatch, and 80.5 rounds half to even to
    // 80. AuthenticationTimeBytes sends the value byte followed by a zero byte, treats empty text
    // as 0, rounds 255.4 down to 255 and overflows at 256.
    void numbers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("port 8080") << "port"
                                   << "8080" << QVariant(Bytes({0x1F, 0x90}));
        QTest::newRow("port leading number") << "port"
                                             << "80abc" << QVariant(Bytes({0, 80}));
        QTest::newRow("port halves to even") << "port"
                                             << "80.5" << QVariant(Bytes({0, 80}));
        QTest::newRow("authentication 15") << "auth"
                                           << "15" << QVariant(Bytes({15, 0}));
        QTest::newRow("authentication empty") << "auth"
                                              << "" << QVariant(Bytes({0, 0}));
        QTest::newRow("authentication 256") << "auth"
                                            << "256" << QVariant(kOverflow);
        QTest::newRow("authentication 255.4") << "auth"
                                              << "255.4" << QVariant(Bytes({255, 0}));
    }
    void numbers() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The conditional operator needs both encoders to have the same function type; the row's
        // kind picks which one runs.
        const auto encode = kind == "port" ? PortBytes : AuthenticationTimeBytes;
        QCOMPARE(outcome([&] { return QVariant(encode(text)); }), expected);
    }

    // Indexes 0 to 2 map to codes 6 to 8, indexes 3 to 8 map to codes 0 to 5, and index 9 gives
    // code 6 again, the same as index 0.
    void speedCodes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        const int codes[] = {6, 7, 8, 0, 1, 2, 3, 4, 5, 6};
        for (int i = 0; i < 10; ++i)
            QTest::addRow("index %d", i) << i << codes[i];
    }
    void speedCodes() {
        QFETCH(int, index);
        QFETCH(int, code);
        QCOMPARE(SpeedCode(index), code);
    }

    // The payload is three bytes: the SpeedCode of the speed index, a parity byte and the delay.
    // With two stop bits the parity byte is 3 whatever the parity index, so index 1 still gives 3.
    // A delay above 255 gives 255 instead of failing, so 300 and 255.6 both send 255. Empty text
    // gives 0, and only a negative delay overflows.
    void serialPort_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("parity");
        QTest::addColumn<bool>("twoStopBits");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("9600 odd 5") << 4 << 2 << false << "5" << QVariant(Bytes({1, 2, 5}));
        QTest::newRow("two stop bits win") << 4 << 1 << true << "5" << QVariant(Bytes({1, 3, 5}));
        QTest::newRow("delay 300") << 8 << 0 << false << "300" << QVariant(Bytes({5, 0, 255}));
        QTest::newRow("delay 255.6") << 0 << 0 << false << "255.6" << QVariant(Bytes({6, 0, 255}));
        QTest::newRow("empty delay") << 9 << 1 << false << "" << QVariant(Bytes({6, 1, 0}));
        QTest::newRow("negative delay") << 4 << 0 << false << "-1" << QVariant(kOverflow);
    }
    void serialPort() {
        QFETCH(int, speed);
        QFETCH(int, parity);
        QFETCH(bool, twoStopBits);
        QFETCH(QString, delay);
        QFETCH(QVariant, expected);
        QCOMPARE(
            outcome([&] { return QVariant(SerialPortBytes(speed, parity, twoStopBits, delay)); }),
            expected);
    }

    // The enable flag becomes 1 or 0, followed by the on time and the total as single bytes. Empty
    // times give 0 when disabled, while a total of 300 or a negative on time overflows.
    void dutyCycle_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("on") << true << "10"
                            << "60" << QVariant(Bytes({1, 10, 60}));
        QTest::newRow("off, empty times") << false << ""
                                          << "" << QVariant(Bytes({0, 0, 0}));
        QTest::newRow("total above 255") << true << "10"
                                         << "300" << QVariant(kOverflow);
        QTest::newRow("negative on time") << true << "-2"
                                          << "60" << QVariant(kOverflow);
    }
    void dutyCycle() {
        QFETCH(bool, enabled);
        QFETCH(QString, on);
        QFETCH(QString, total);
        QFETCH(QVariant, expected);
        QCOMPARE(outcome([&] { return QVariant(DutyCycleBytes(enabled, on, total)); }), expected);
    }

    // Each entry starts with two bytes that depend on the slot (120,0 for phone 1 and 140,0 for
    // phone 2). Then come a byte one more than the number's length, a zero byte, the length itself
    // and the characters: "9912345" gives 8, 0, 7. A slot holds at most 19 characters, so 20 or
    // more overflow.
    void phoneEntry_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("seven characters")
            << kPhone1Address << "9912345"
            << QVariant(Bytes({120, 0, 8, 0, 7}) + QByteArray("9912345"));
        QTest::newRow("phone 2") << kPhone2Address << "+55"
                                 << QVariant(Bytes({140, 0, 4, 0, 3}) + QByteArray("+55"));
        QTest::newRow("19 characters fill the slot")
            << kPhone1Address << QString(19, '1')
            << QVariant(Bytes({120, 0, 20, 0, 19}) + QByteArray(19, '1'));
        QTest::newRow("20 characters reach the next slot")
            << kPhone1Address << QString(20, '1') << QVariant(kOverflow);
        QTest::newRow("255 characters")
            << kPhone2Address << QString(255, '1') << QVariant(kOverflow);
    }
    void phoneEntry() {
        QFETCH(int, address);
        QFETCH(QString, number);
        QFETCH(QVariant, expected);
        QCOMPARE(outcome([&] { return QVariant(PhoneEntryBytes(address, number)); }), expected);
    }

    // The overflow failure also carries a description naming the phone and the 19-character limit.
    // The test catches Failure directly because outcome() keeps only the number.
    void phoneTooLongSaysWhichPhone() {
        try {
            PhoneEntryBytes(kPhone2Address, QString(20, '1'));
            QFAIL("no failure");
        } catch (const Failure& f) {
            QCOMPARE(f.description(), QStringLiteral("Telefone 2 com mais de 19 caracteres"));
        }
    }

    // FromReply reads the version parts from the reply, and each flag follows its own firmware and
    // build bands, so the flags do not rise together. For example, 2.3.0 b0 has the second SIM and
    // encryption but neither names nor duty cycle, while 2.3.0 b4 has all four. The build alone
    // can flip a flag: 2.2.8 b2 gains the second SIM over b1, and 2.1.15 b10 gains encryption over
    // b3.
    void capabilities_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("secondSim");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("dutyCycle");
        QTest::newRow("2.2.9 b20") << versionReply(2, 2, 9, 20) << true << true << true << true;
        QTest::newRow("2.3.0 b0") << versionReply(2, 3, 0, 0) << false << true << true << false;
        QTest::newRow("2.2.8 b1") << versionReply(2, 2, 8, 1) << false << false << false << false;
        QTest::newRow("2.2.8 b2") << versionReply(2, 2, 8, 2) << false << true << false << false;
        QTest::newRow("2.2.15 b0") << versionReply(2, 2, 15, 0) << true << true << false << false;
        QTest::newRow("2.1.15 b3") << versionReply(2, 1, 15, 3) << false << false << false << false;
        QTest::newRow("2.1.15 b10")
            << versionReply(2, 1, 15, 10) << false << false << true << false;
        QTest::newRow("2.2.5 b30") << versionReply(2, 2, 5, 30) << true << false << false << false;
        QTest::newRow("2.2.9 b8") << versionReply(2, 2, 9, 8) << false << true << true << true;
        QTest::newRow("2.3.0 b4") << versionReply(2, 3, 0, 4) << true << true << true << true;
        QTest::newRow("2.3.1 b0") << versionReply(2, 3, 1, 0) << true << true << false << false;
    }
    void capabilities() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, names);
        QFETCH(bool, secondSim);
        QFETCH(bool, encryption);
        QFETCH(bool, dutyCycle);
        // With false as the second argument the reply is parsed, which is why the short replies
        // below fail.
        const WriteCapabilities c = WriteCapabilities::FromReply(reply, false);
        QCOMPARE(c.nameAddressing, names);
        QCOMPARE(c.secondSim, secondSim);
        QCOMPARE(c.encryption, encryption);
        QCOMPARE(c.dutyCycle, dutyCycle);
    }

    // With true as the second argument, even an empty reply does not fail, and every capability
    // comes back off.
    void ignoredAnswersNeedNoReply() {
        const WriteCapabilities c = WriteCapabilities::FromReply(QByteArray(), true);
        QVERIFY(!c.nameAddressing && !c.secondSim && !c.encryption && !c.dutyCycle);
    }

    // Both an empty reply and one cut before the build number fail with the subscript number
    // instead of yielding capabilities.
    void shortReplyFails_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("ten bytes") << versionReply(2, 2, 9, 20).left(10);
    }
    void shortReplyFails() {
        QFETCH(QByteArray, reply);
        try {
            WriteCapabilities::FromReply(reply, false);
            QFAIL("no failure");
        } catch (const Failure& f) {
            QCOMPARE(f.number(), kSubscript);
        }
    }
};

QTEST_MAIN(tst_ParameterEncoding)
#include "tst_parameterencoding.moc"
