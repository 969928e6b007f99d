// The decoders of the diagnostics replies and the signal monitor's answers.
#include "config/FirmwareVersion.h"
#include "operations/StatusReport.h"
#include "runner/frmCommunication.h"

#include <QLocale>
#include <QTest>

namespace {

// An unescaped reply frame from unit 1 with the given payload (CRC not checked here).
QByteArray reply(const QByteArray& payload) {
    // The frame is the header bytes 7E 01 00 FE, then the payload length low byte first (a
    // 300-byte payload gives 2C 01), the payload, and AA 55 7F.
    QByteArray frame = QByteArray::fromHex("7E0100FE");
    frame.append(char(payload.size() & 0xFF)).append(char(payload.size() >> 8));
    return frame.append(payload).append(QByteArray::fromHex("AA557F"));
}

// The status payload: acknowledged code, one more byte, then offsets 2 to 38.
QByteArray statusPayload(int size = kStatusPayloadSize) {
    // Every field other than the first byte is zero, so each line reads 0 unless a row writes
    // bytes over its offset.
    QByteArray payload(size, '\0');
    payload[0] = char(65);
    return payload;
}

// Formats a value the way the report's label is expected to: default locale, no group separator,
// up to 15 significant digits, so 1800/31 keeps its decimals.
QString number(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace

class tst_StatusReport : public QObject {
    Q_OBJECT
private slots:
    // Multi-byte fields are read low byte first and unsigned: 2C 01 is 0x012C = 300, 04 03 02 01
    // is 0x01020304 = 16909060, and FF FF is 65535, not -1.
    void statusLine_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("restart cause") << 2 << QByteArray("\x07", 1) << "Causa do Restart: 7";
        QTest::newRow("flags in decimal") << 10 << QByteArray("\xFF", 1) << "StatusFlags: 255";
        QTest::newRow("16-bit low first")
            << 16 << QByteArray::fromHex("2C01") << "Counter TX RS232: 300";
        QTest::newRow("16-bit unsigned")
            << 24 << QByteArray::fromHex("FFFF") << "Timeout Ati: 65535";
        QTest::newRow("32-bit low first")
            << 26 << QByteArray::fromHex("04030201") << "Timeout Autentica: 16909060";
        QTest::newRow("32-bit unsigned")
            << 26 << QByteArray::fromHex("FFFFFFFF") << "Timeout Autentica: 4294967295";
        QTest::newRow("accented caption") << 36 << QByteArray::fromHex("1027")
                                          << "Timeout para Restart por falta de comunicação: 10000";
        QTest::newRow("last field")
            << 38 << QByteArray("\x05", 1) << "Restarts por falta de comunicação: 5";
    }
    // The bytes overwrite a zero payload at the given offset, and the line is searched for among
    // the CRLF-split lines, which are printed joined by | on failure.
    void statusLine() {
        QFETCH(int, offset);
        QFETCH(QByteArray, value);
        QFETCH(QString, line);
        QByteArray payload = statusPayload();
        payload.replace(offset, value.size(), value);
        const QStringList lines = StatusReportText(reply(payload)).split("\r\n");
        QVERIFY2(lines.contains(line), qPrintable(lines.join('|')));
    }

    // 28 line ends are one heading line plus 27 fields; the first field is the restart cause at
    // offset 2 and the last is the one at offset 38.
    void statusReportLayout() {
        const QString text = StatusReportText(reply(statusPayload()));
        QVERIFY(text.startsWith("Status do equipamento: \r\nCausa do Restart: 0\r\n"));
        QVERIFY(text.endsWith("Restarts por falta de comunicação: 0\r\n"));
        QCOMPARE(text.count("\r\n"), 28); // the heading and 27 fields
        QVERIFY(StatusReplyComplete(reply(statusPayload())));
    }

    // With 17 bytes the counter at offsets 16 and 17 has only its low byte, so it is left out
    // instead of being read half, and CSDFlags is the last line kept; with no input at all, only
    // the heading is returned.
    void shortStatusKeepsTheLinesItHas() {
        const QByteArray shortReply = reply(statusPayload(17)); // half a counter
        QVERIFY(!StatusReplyComplete(shortReply));
        const QString text = StatusReportText(shortReply);
        QVERIFY(text.endsWith("CSDFlags: 0\r\n"));
        QVERIFY(!text.contains("Counter TX RS232"));
        QCOMPARE(StatusReportText(QByteArray()), QStringLiteral("Status do equipamento: \r\n"));
    }

    // The reset payload is 45 bytes: 33 first, then 44 zeros.
    void counterResetPayload() {
        const QByteArray payload = CounterResetPayload();
        QCOMPARE(payload.size(), 45);
        QCOMPARE(payload.at(0), char(33));
        QCOMPARE(payload.mid(1), QByteArray(44, '\0'));
    }

    // The card byte follows 0x52: 1 and 2 are themselves, while 0 and 255 both mean card 2; with
    // no card byte there is no value, which value_or shows as 0.
    void activeSim_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("sim");
        QTest::newRow("1") << reply(QByteArray::fromHex("5201")) << 1;
        QTest::newRow("2") << reply(QByteArray::fromHex("5202")) << 2;
        QTest::newRow("0 means the second") << reply(QByteArray::fromHex("5200")) << 2;
        QTest::newRow("255 means the second") << reply(QByteArray::fromHex("52FF")) << 2;
        QTest::newRow("no card byte") << reply(QByteArray::fromHex("52")) << 0;
    }
    void activeSim() {
        QFETCH(QByteArray, frame);
        QFETCH(int, sim);
        QCOMPARE(ActiveSimCard(frame).value_or(0), sim);
    }

    // The second APN holds "%1" to show that it is copied as it stands and never treated as a
    // placeholder; after a switch, the message names the other card as the next one.
    void simMessage_data() {
        QTest::addColumn<bool>("switched");
        QTest::addColumn<int>("sim");
        QTest::addColumn<QString>("message");
        QTest::newRow("read 1") << false << 1 << "SIMCARD 1 ativo. (apn.one)";
        QTest::newRow("read 2") << false << 2 << "SIMCARD 2 ativo. (apn%1two)";
        QTest::newRow("switch 1") << true << 1
                                  << "Solicitação de troca de SIMCARD enviada. SIMCARD 1 ativo. "
                                     "(apn.one) proximo SIMCARD será o 2 (apn%1two)";
        QTest::newRow("switch 2") << true << 2
                                  << "Solicitação de troca de SIMCARD enviada. SIMCARD 2 ativo. "
                                     "(apn%1two) proximo SIMCARD será o 1 (apn.one)";
    }
    void simMessage() {
        QFETCH(bool, switched);
        QFETCH(int, sim);
        QFETCH(QString, message);
        QCOMPARE(SimCardMessage(switched, sim, "apn.one", "apn%1two"), message);
    }

    // Module text follows the 0x0F code and is decoded as CP1252 (0x80 becomes €, 0xE9 becomes é),
    // with its CRLF kept; four characters is the shortest accepted.
    void moduleInfo_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        QTest::newRow("text after the code")
            << QByteArray("\x0FQUECTEL M10\r\n") << QStringLiteral("QUECTEL M10\r\n");
        QTest::newRow("code page 1252")
            << QByteArray("\x0F\x80 Rev\xE9") << QStringLiteral("€ Revé");
        QTest::newRow("shortest") << QByteArray("\x0F"
                                                "ABCD")
                                  << QStringLiteral("ABCD");
    }
    void moduleInfo() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        QCOMPARE(ModuleInfoText(reply(payload)), std::optional<QString>(text));
    }

    // Three characters after the code, or an empty input, give no text at all.
    void moduleInfoTooShort() {
        QVERIFY(!ModuleInfoText(reply(QByteArray("\x0F"
                                                 "ABC"))));
        QVERIFY(!ModuleInfoText(QByteArray()));
    }

    // The number goes out as CP1252 bytes followed by one zero byte; € becomes 0x80, and ☎, which
    // CP1252 lacks, becomes '?'.
    void smsPayload_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("digits") << "+5511987" << QByteArray("+5511987\0", 9);
        QTest::newRow("any character") << "ab 1" << QByteArray("ab 1\0", 5);
        QTest::newRow("outside the code page") << "1€☎" << QByteArray("1\x80?\0", 4);
    }
    void smsPayload() {
        QFETCH(QString, number);
        QFETCH(QByteArray, payload);
        QCOMPARE(SmsPayload(number), payload);
    }

    // The rows check the band's edges: true from 22919 to 22999 and again from 23003, false at
    // 22918, at 23000 to 23002, and at 0.
    void signalCommandBand_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("22918") << 22918 << false;
        QTest::newRow("22919") << 22919 << true;
        QTest::newRow("22999") << 22999 << true;
        QTest::newRow("23000") << 23000 << false;
        QTest::newRow("23001") << 23001 << false;
        QTest::newRow("23002") << 23002 << false;
        QTest::newRow("23003") << 23003 << true;
        QTest::newRow("23100") << 23100 << true;
        QTest::newRow("0") << 0 << false;
    }
    void signalCommandBand() {
        QFETCH(int, version);
        QFETCH(bool, newer);
        QCOMPARE(VersionBand::SignalLevelCommand(version), newer);
    }

    // A byte from 0 to 31 is a level: 20 gives 2000/31 = 64.5, shown as 64 with the fraction
    // dropped, and 31 gives 100. From 32 up it is out of scale, with bar 0 and an empty label.
    void signalFromByte_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("label");
        const int level = int(SignalReading::Kind::Level);
        QTest::newRow("0") << 0 << level << 0.0 << "Sinal: 0dB - 0 %";
        QTest::newRow("20") << 20 << level << 64.0 << "Sinal: 20dB - 64 %";
        QTest::newRow("31") << 31 << level << 100.0 << "Sinal: 31dB - 100 %";
        QTest::newRow("32") << 32 << int(SignalReading::Kind::OutOfScale) << 0.0 << "";
        QTest::newRow("99") << 99 << int(SignalReading::Kind::OutOfScale) << 0.0 << "";
    }
    void signalFromByte() {
        QFETCH(int, value);
        QFETCH(int, kind);
        QFETCH(double, bar);
        QFETCH(QString, label);
        const QByteArray frame = reply(QByteArray(1, char(83)) + char(value));
        // Passing the frame's full size as the byte count means the whole answer arrived.
        const SignalReading reading = SignalFromByte(frame, int(frame.size()));
        QCOMPARE(int(reading.kind), kind);
        QCOMPARE(reading.bar, bar);
        QCOMPARE(reading.label, label);
    }

    // The first number after "+CSQ:" is taken, in any letter case; 99 stays a level here, unlike
    // in the byte form, and text without the prefix reads 0.
    void signalFromText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("two digits") << QByteArray("+CSQ: 18,0\r\n") << 18.0;
        QTest::newRow("one digit") << QByteArray("+CSQ: 5,99\r\n") << 5.0;
        QTest::newRow("any case") << QByteArray("+csq: 31,0\r\n") << 31.0;
        QTest::newRow("unknown level") << QByteArray("+CSQ: 99,99\r\n") << 99.0;
        QTest::newRow("no prefix") << QByteArray("ERROR\r\n\r\n") << 0.0;
    }
    void signalFromText() {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        const QByteArray frame = reply(char(15) + text);
        const SignalReading reading = SignalFromText(frame, int(frame.size()));
        QCOMPARE(int(reading.kind), int(SignalReading::Kind::Level));
        QCOMPARE(reading.value, value);
        // In this form the bar is not cut to a whole number: 18 gives 1800/31, about 58.06.
        QCOMPARE(reading.bar, value * 100 / 31);
        QCOMPARE(reading.label,
                 "Sinal: " + number(value) + " - " + number(value * 100 / 31) + " %");
    }

    void signalLabelKeepsTheDecimals() {
        const QByteArray frame = reply(QByteArray("\x0F+CSQ: 18,0\r\n"));
        QCOMPARE(SignalFromText(frame, int(frame.size())).label,
                 "Sinal: 18 - " + QLocale().toString(1800.0 / 31, 'g', 15) + " %");
    }

    // The last column is the byte count handed to the decoder: -1 in the "no frame" rows, and
    // otherwise one less than the frame's size (10 - 1 for the byte form, 13 for a 14-byte text
    // frame), each of which must be reported as Short.
    void signalAnswerTooShort_data() {
        QTest::addColumn<bool>("byteLayout");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("bytesMsg");
        QTest::newRow("byte layout, no frame") << true << QByteArray("\x53\x14") << -1;
        QTest::newRow("byte layout, no value") << true << QByteArray("\x53") << 10 - 1;
        QTest::newRow("text layout, no frame") << false << QByteArray("\x0F+CSQ: 18,0") << -1;
        QTest::newRow("text layout, 4 characters") << false << QByteArray("\x0F+CSQ") << 13;
    }
    void signalAnswerTooShort() {
        QFETCH(bool, byteLayout);
        QFETCH(QByteArray, payload);
        QFETCH(int, bytesMsg);
        const QByteArray frame = reply(payload);
        const SignalReading reading =
            byteLayout ? SignalFromByte(frame, bytesMsg) : SignalFromText(frame, bytesMsg);
        QCOMPARE(int(reading.kind), int(SignalReading::Kind::Short));
    }
};

// QTEST_MAIN builds a main that runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_StatusReport)
#include "tst_statusreport.moc"
