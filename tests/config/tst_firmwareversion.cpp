/*
 * Checks how firmware-version replies are read. FirmwareVersionMessage turns a reply into the
 * Portuguese line shown to the user. FirmwareVersion::FromReply and Holds read the version from a
 * frame that versionReply builds. The VersionBand predicates map the packed version number to the
 * features a unit supports. The rows fix which payload lengths give a message, which short frames
 * throw Failure, how the number packs the four parts, and where each feature band starts and ends.
 */
#include "config/FirmwareVersion.h"
#include "link/Failure.h"
#include "support/TestBytes.h"

#include <QTest>

namespace {

// An unescaped version reply from unit 1 carrying the given payload after the code 9.
QByteArray versionReply(const QByteArray& versionBytes) {
    QByteArray reply = QByteArray::fromHex("7E0100FE");
    // The length byte counts the payload plus the code byte 9, so four version bytes give 5, the
    // "length 5" of the message rows. The zero after it is the length's high byte, as the
    // memory-decoder replies write it.
    reply.append(char(versionBytes.size() + 1)).append(char(0)).append(char(9));
    // Two zero bytes fill the CRC place, and 0x7F closes the frame.
    return reply.append(versionBytes).append(QByteArray::fromHex("00007F"));
}

} // namespace

class tst_FirmwareVersion : public QObject {
    Q_OBJECT
private slots:
    void message_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("length 5") << versionReply(Bytes({2, 2, 9, 19}))
                                  << "Versão do firmware: 2.2.9 Build: 19";
        QTest::newRow("length 6 with PIC") << versionReply(Bytes({2, 3, 1, 5, 12}))
                                           << "Versão do firmware: 2.3.1 Build: 5 PIC: 12";
        // Only payloads of 5 or 6 bytes, counting the code, give a message. Shorter or longer ones
        // give an empty string, not a Failure.
        QTest::newRow("length 4 shows nothing") << versionReply(Bytes({2, 3, 1})) << "";
        QTest::newRow("length 7 shows nothing") << versionReply(Bytes({2, 3, 1, 5, 12, 1})) << "";
    }
    void message() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QCOMPARE(FirmwareVersionMessage(reply), message);
    }

    void emptyReplyFails() {
        QVERIFY_THROWS_EXCEPTION(Failure, FirmwareVersionMessage({}));
        // The 12-byte frame of a two-byte version is cut to 10 bytes. That keeps the payload but
        // drops the second CRC byte and the end byte, and this too throws.
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 FirmwareVersion::FromReply(versionReply(Bytes({2, 3})).left(10)));
        // The CRC and end byte after a short payload are no version.
        QVERIFY(!FirmwareVersion::Holds(versionReply(Bytes({2, 3, 1}))));
        // A whole frame with only two version bytes still fails, while four bytes count as a
        // version even with a zero build.
        QVERIFY_THROWS_EXCEPTION(Failure, FirmwareVersion::FromReply(versionReply(Bytes({2, 3}))));
        QVERIFY(FirmwareVersion::Holds(versionReply(Bytes({2, 3, 1, 0}))));
    }

    void numberAndCaption_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("caption");
        // The number packs the parts as V1*10000 + V2*1000 + V3*100 + build, so 2,2,9,19 gives
        // 20000+2000+900+19 = 22919.
        QTest::newRow("2.2.9 build 19")
            << Bytes({2, 2, 9, 19}) << 22919 << "Firmware:  2. 2. 9b 19";
        // A V3 of 15 adds 1500 and carries into the V2 place, so 2.2.15 b0 packs to 23500, the
        // same number 2.3.5 b0 would give.
        QTest::newRow("V3 overlaps the next field")
            << Bytes({2, 2, 15, 0}) << 23500 << "Firmware:  2. 2. 15b 0";
        // A two-digit V1 just widens the number (10 gives 100000), and the caption pads each part
        // to two characters.
        QTest::newRow("two digits first")
            << Bytes({10, 2, 0, 31}) << 102031 << "Firmware:  10. 2. 0b 31";
    }
    void numberAndCaption() {
        QFETCH(QByteArray, version);
        QFETCH(int, number);
        QFETCH(QString, caption);
        const FirmwareVersion v = FirmwareVersion::FromReply(versionReply(version));
        QCOMPARE(v.number(), number);
        QCOMPARE(FirmwareCaption(v), caption);
    }

    // Each row is a version number at or beside a threshold and the bands it falls in:
    // P per-parameter, N match by number, M map 20b0, F four legacy parts, S second SIM,
    // R security read, H host names read, W name addressing write, E encryption write,
    // D duty cycle write.
    void bands_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("V3");
        QTest::addColumn<QString>("bands");
        // A zero number falls in no band, whatever V3 is.
        QTest::newRow("answers ignored") << 0 << 0 << "";
        QTest::newRow("2.2.5 b0 plain") << 22500 << 5 << "";
        // 2.1.15 b3 packs to 20000+1000+1500+3 = 22503, among 2.2.5's numbers. SecurityRead and
        // EncryptionWrite therefore take V3 to tell the two apart: V3 15 gives R here, and V3 5
        // gives nothing.
        QTest::newRow("2.1.15 b3") << 22503 << 15 << "R";
        QTest::newRow("2.1.15 b10") << 22510 << 15 << "RE";
        QTest::newRow("2.2.5 b30") << 22530 << 5 << "PW";
        QTest::newRow("2.2.6 b0") << 22600 << 6 << "";
        QTest::newRow("2.2.7 b4") << 22704 << 7 << "F";
        QTest::newRow("2.2.8 b1") << 22801 << 8 << "";
        QTest::newRow("2.2.8 b2") << 22802 << 8 << "S";
        QTest::newRow("2.2.9 b0") << 22900 << 9 << "SRE";
        QTest::newRow("2.2.9 b7") << 22907 << 9 << "SRE";
        QTest::newRow("2.2.9 b8") << 22908 << 9 << "SRED";
        QTest::newRow("2.2.9 b19") << 22919 << 9 << "SRED";
        QTest::newRow("2.2.9 b20") << 22920 << 9 << "SRHWED";
        QTest::newRow("2.3.0 b0") << 23000 << 0 << "MSRE";
        QTest::newRow("2.3.0 b3") << 23003 << 0 << "MSRED";
        QTest::newRow("2.3.0 b4") << 23004 << 0 << "PSRHWED";
        QTest::newRow("2.3.1 b0") << 23100 << 1 << "PNSRHW";
        QTest::newRow("2.2.15 b0") << 23500 << 15 << "PNSRHW";
    }
    void bands() {
        QFETCH(int, v);
        QFETCH(int, V3);
        QFETCH(QString, bands);
        using namespace VersionBand;
        // The letters join in this array's order, so each bands string must list them in the order
        // P N M F S R H W E D.
        const std::pair<QChar, bool> held[] = {{'P', PerParameterRead(v)},
                                               {'N', MatchByParameterNumber(v)},
                                               {'M', Map20b0(v)},
                                               {'F', FourLegacyParts(v)},
                                               {'S', SecondSim(v)},
                                               {'R', SecurityRead(v, V3)},
                                               {'H', HostNamesRead(v)},
                                               {'W', NameAddressingWrite(v)},
                                               {'E', EncryptionWrite(v, V3)},
                                               {'D', DutyCycleWrite(v)}};
        QString got;
        for (const auto& [letter, on] : held)
            if (on)
                got += letter;
        QCOMPARE(got, bands);
    }
};

QTEST_GUILESS_MAIN(tst_FirmwareVersion)
#include "tst_firmwareversion.moc"
