// The synchronous command exchange against the unit simulator over a pty and TCP.
#include "connection/ConnectionFlags.h"
#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "connection/SendCommand.h"
#include "connection/frmProperties.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/FrameLog.h"
#include "platform/Prompts.h"
#include "sim/SimFrame.h"
#include "support/SimulatorFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The message expected once for each send when the bytes that come back hold no frame.
const QString kNoFrame = QStringLiteral("Erro de comunicação, por favor repita a operação.");
// The command exchange() sends by default, also used as the single payload byte that reply() puts
// in the simulated replies by default.
constexpr std::uint8_t kAnalog = 92;

// Strips the spaces from a string such as "7E 01" before parsing it with fromHex.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Encodes a whole frame from identifier 1 with the given code, using the simulator's encoder, and
// returns its wire bytes.
QByteArray reply(quint8 code, const QByteArray& payload = QByteArray(1, char(kAnalog))) {
    return sim::encodeFrame(1, code, payload).wire;
}

// Gathers SendCommand's return code and the three values it fills through reference parameters.
struct Result {
    std::uint8_t code = 0;
    int bytesMsg = 0;
    QByteArray btNextMsg;
    ExchangeReceived received;
};

} // namespace

// init gives each slot a fresh simulator, a polling-window channel and a prompt recorder. cleanup
// closes the port first, then destroys the channel, the recorder and the simulator, in that order.
class tst_SendCommand : public QObject {
    Q_OBJECT
    std::unique_ptr<SimulatorFixture> unit;
    std::unique_ptr<PortChannel> channel;
    std::unique_ptr<Prompts::Script> prompts;

    // A QVERIFY failure inside this helper only returns from startOn, so the calling slot goes on
    // running.
    void startOn(const QString& transport) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        channel->Use(CurrentConnectionSettings());
        QVERIFY(channel->OpenPort());
    }

    // Re-reads the settings before each SendCommand, so that boxes changed after startOn, such as
    // retry count, bypass and transport ticks, take effect. The length argument is the payload
    // size.
    Result exchange(std::int16_t id = 1, std::uint8_t cmd = kAnalog,
                    const QByteArray& payload = Vetor(0)) {
        Result r;
        channel->Use(CurrentConnectionSettings());
        r.code = SendCommand(*channel, id, cmd, std::int16_t(payload.size()), payload, r.bytesMsg,
                             r.btNextMsg, r.received);
        return r;
    }

    // The number of frames the simulator received, which is how many times SendCommand sent.
    int sends() { return unit->simulator().receivedFrames().size(); }

private slots:
    void init() {
        unit = std::make_unique<SimulatorFixture>();
        channel = std::make_unique<PortChannel>(PortChannelOptions::PollingWindow());
        prompts = std::make_unique<Prompts::Script>();
        // ignoreAnswer is a shared flag. It is reset in both init and cleanup so one slot's value
        // never carries into the next.
        Flags().ignoreAnswer = false;
    }
    void cleanup() {
        Flags().ignoreAnswer = false;
        // Closed before the channel and the simulator are destroyed, so the port is shut while its
        // peer still exists.
        channel->ClosePort();
        channel.reset();
        prompts.reset();
        unit.reset();
    }

    void acknowledgmentAtOnceEndsTheExchange_data() { AddTransportRows(); }
    void acknowledgmentAtOnceEndsTheExchange() {
        QFETCH(QString, transport);
        startOn(transport);
        // Twenty retries are allowed, yet only one send happens, because the first reply is
        // already the acknowledgment.
        Properties().txtRetry->setText(QStringLiteral("20"));
        // 0x3FF appears in the reply payload as the two bytes 03 FF, as the comparisons below
        // show.
        unit->unit().analogValue = 0x3FF;
        const Result r = exchange();
        QCOMPARE(int(r.code), int(Reply::kAck));
        QCOMPARE(sends(), 1);
        QCOMPARE(unit->simulator().receivedCount(kAnalog), 1);
        QCOMPARE(r.btNextMsg, reply(Reply::kAck, QByteArray("\x03\xFF", 2)));
        // bytesMsg is the length of the frame returned in btNextMsg.
        QCOMPARE(r.bytesMsg, r.btNextMsg.size());
        // The buffer still holds the one frame taken out of it: the value's bytes at 6 and 7.
        QCOMPARE(r.received.buffer.mid(6, 2), QByteArray("\x03\xFF", 2));
        QCOMPARE(prompts->messages(), QStringList());
    }

    // Replies the unit sends in place of its own, and what the exchange makes of them.
    void repliesDecideTheCodeAndTheSends_data() {
        // Per transport: code 58 is taken on the first send. Lower codes ahead of an
        // acknowledgment are passed over. A lone 255 or a lone lower code is returned after three
        // sends. Bytes holding no frame give 0 with one message per send, and fewer than 4 bytes
        // give 0 with no message.
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QStringList>("messages");
        for (const QString& transport : {QStringLiteral("pty"), QStringLiteral("tcp")}) {
            const QByteArray t = transport.toLatin1();
            QTest::newRow(t + " alternative 58")
                << transport << reply(58) << 58 << 1 << QStringList();
            QTest::newRow(t + " lower codes passed over")
                << transport << reply(17) + reply(3) + reply(Reply::kAck) << 254 << 1
                << QStringList();
            QTest::newRow(t + " lone 255 retried")
                << transport << reply(255) << 255 << 3 << QStringList();
            QTest::newRow(t + " lower code alone retried")
                << transport << reply(17) << 17 << 3 << QStringList();
            QTest::newRow(t + " bytes without a frame")
                << transport << QByteArray("not a frame") << 0 << 3
                << QStringList{kNoFrame, kNoFrame, kNoFrame};
            QTest::newRow(t + " fewer than 4 bytes")
                << transport << QByteArray("\x7E\x01", 2) << 0 << 3 << QStringList();
        }
    }
    void repliesDecideTheCodeAndTheSends() {
        QFETCH(QString, transport);
        QFETCH(QByteArray, replies);
        QFETCH(int, code);
        QFETCH(int, sends);
        QFETCH(QStringList, messages);
        startOn(transport);
        // The simulator sends these bytes in place of its own reply.
        unit->faults().replaceReplies = replies;
        QCOMPARE(int(exchange().code), code);
        QCOMPARE(this->sends(), sends);
        QCOMPARE(prompts->messages(), messages);
    }

    void silentUnitGivesZeroAfterRetriesPlusOneSends_data() { AddTransportRows(); }
    void silentUnitGivesZeroAfterRetriesPlusOneSends() {
        QFETCH(QString, transport);
        startOn(transport);
        // A silent unit gives code 0, bytesMsg -1 and three sends, with no message: receiving no
        // bytes is not treated as receiving a bad frame.
        unit->faults().silent = true;
        const Result r = exchange();
        QCOMPARE(int(r.code), 0);
        QCOMPARE(r.bytesMsg, -1);
        QCOMPARE(sends(), 3);
        QCOMPARE(prompts->messages(), QStringList());
    }

    void ignoreAnswerTakesWhateverArrived_data() { AddTransportRows(); }
    void ignoreAnswerTakesWhateverArrived() {
        QFETCH(QString, transport);
        startOn(transport);
        // With ignoreAnswer set, whatever arrived after one send is returned as an acknowledgment,
        // left raw in received.buffer with count 9, the length of "raw bytes".
        Flags().ignoreAnswer = true;
        unit->faults().replaceReplies = QByteArray("raw bytes");
        const Result r = exchange();
        QCOMPARE(int(r.code), int(Reply::kAck));
        QCOMPARE(sends(), 1);
        QCOMPARE(r.received.buffer, QByteArray("raw bytes"));
        QCOMPARE(r.received.count, 9);
    }

    // Serial sends the frame as built; TCP sends it field by field and always
    // with the computed CRC.  Escaped bytes in the identifier and payload.
    void bytesOnTheWireAreTheLinkFrame_data() {
        // outputs contains 7D, which the frame must escape, and identifier 126 needs escaping too.
        // crcField is the pair of bytes expected just before the last wire byte; only the pty
        // bypass row sets it, as two zeros.
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("bypass");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("crcField");
        const QByteArray outputs("\x01\x7D\x00", 3);
        for (const QString& transport : {QStringLiteral("pty"), QStringLiteral("tcp")}) {
            const QByteArray t = transport.toLatin1();
            QTest::newRow(t + " plain") << transport << false << 1 << outputs << QByteArray();
            QTest::newRow(t + " identifier 126")
                << transport << false << 126 << Vetor(0) << QByteArray();
        }
        QTest::newRow("pty bypass")
            << QStringLiteral("pty") << true << 1 << outputs << QByteArray(2, '\0');
        QTest::newRow("tcp bypass")
            << QStringLiteral("tcp") << true << 1 << outputs << QByteArray();
    }
    void bytesOnTheWireAreTheLinkFrame() {
        QFETCH(QString, transport);
        QFETCH(bool, bypass);
        QFETCH(int, id);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, crcField);
        startOn(transport);
        unit->unit().identifier = quint16(id);
        Properties().ckBypassChecksum->setChecked(bypass);
        // A one-byte payload goes with kAnalog, and any other payload with command 69.
        const std::uint8_t cmd = payload.size() == 1 ? kAnalog : 69;
        QCOMPARE(int(exchange(std::int16_t(id), cmd, payload).code), int(Reply::kAck));
        QCOMPARE(sends(), 1);
        const sim::Frame sent = unit->simulator().receivedFrames().first();
        // The computed CRC is expected except with bypass on the pty. The TCP bypass row leaves
        // crcField empty and so expects the correct CRC.
        const sim::Frame expected = sim::encodeFrame(
            quint16(id), cmd, payload,
            bypass && !crcField.isEmpty() ? sim::CrcMode::Zero : sim::CrcMode::Correct);
        QCOMPARE(sent.wire, expected.wire);
        // chopped(1) drops the closing byte, then right(2) takes the two CRC bytes before it.
        if (!crcField.isEmpty())
            QCOMPARE(sent.wire.chopped(1).right(2), crcField);
    }

    // The frame monitor sees the exchange whole on either line, though TCP
    // carries the frame in pieces.
    void exchangeReachesTheFrameLog_data() { AddTransportRows(); }
    void exchangeReachesTheFrameLog() {
        QFETCH(QString, transport);
        startOn(transport);
        // The log keeps entries from earlier exchanges, so only those after this point are
        // examined.
        const qsizetype before = Frames().entries().size();
        QCOMPARE(int(exchange().code), int(Reply::kAck));
        const QList<LoggedFrame> logged = Frames().entries().mid(before);
        // Exactly one sent entry and one reply entry are logged, each parsed as a frame with a
        // good CRC, even though TCP delivers the frame in pieces.
        QCOMPARE(logged.size(), 2);
        QCOMPARE(int(logged.at(0).direction), int(FrameDirection::Sent));
        QCOMPARE(logged.at(0).code, int(kAnalog));
        QCOMPARE(logged.at(1).code, int(Reply::kAck));
        for (const LoggedFrame& entry : logged)
            QVERIFY(entry.isFrame && entry.crcOk);
    }

    // The exact bytes of one exchange's frame, written out by hand: the serial
    // line honours "Bypass Checksum", TCP always carries the computed CRC.
    void wireBytesOfOneExchange_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("bypass");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        const QString pty = QStringLiteral("pty");
        const QString tcp = QStringLiteral("tcp");
        QTest::newRow("pty plain")
            << pty << false << 1 << 92 << Vetor(0) << hex("7E 01 00 5C 01 00 00 42 5A 7F");
        QTest::newRow("pty bypass")
            << pty << true << 1 << 92 << Vetor(0) << hex("7E 01 00 5C 01 00 00 00 00 7F");
        QTest::newRow("pty bypass, no payload")
            << pty << true << 1 << 83 << QByteArray() << hex("7E 01 00 53 00 00 00 00 7F");
        // The same identifier and command give identical bytes on the pty and on TCP when no
        // bypass is ticked.
        QTest::newRow("pty crc escaped")
            << pty << false << 22 << 92 << Vetor(0) << hex("7E 16 00 5C 01 00 00 41 7D 5D 7F");
        // The bypass box is ticked, yet on TCP the frame still carries a computed CRC field.
        QTest::newRow("tcp bypass ticked, payload escaped")
            << tcp << true << 1 << 69 << hex("01 7D 00")
            << hex("7E 01 00 45 03 00 01 7D 5D 00 BB C2 7F");
        QTest::newRow("tcp bypass ticked, no payload")
            << tcp << true << 1 << 83 << QByteArray() << hex("7E 01 00 53 00 00 E9 D1 7F");
        QTest::newRow("tcp crc escaped")
            << tcp << false << 22 << 92 << Vetor(0) << hex("7E 16 00 5C 01 00 00 41 7D 5D 7F");
        QTest::newRow("tcp identifier escaped")
            << tcp << true << 126 << 92 << Vetor(0) << hex("7E 7D 5E 00 5C 01 00 00 49 95 7F");
    }
    void wireBytesOfOneExchange() {
        QFETCH(QString, transport);
        QFETCH(bool, bypass);
        QFETCH(int, id);
        QFETCH(int, cmd);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        startOn(transport);
        unit->unit().identifier = quint16(id);
        Properties().ckBypassChecksum->setChecked(bypass);
        QCOMPARE(int(exchange(std::int16_t(id), std::uint8_t(cmd), payload).code),
                 int(Reply::kAck));
        QCOMPARE(sends(), 1);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(unit->simulator().receivedFrames().first().wire.toHex(' '), wire.toHex(' '));
    }

    // Once every transport is unticked, SendCommand returns 0 and bytesMsg -1 at once, without
    // sending or prompting. The 200 ms wait gives any stray frame time to reach the simulator
    // before the count is read.
    void noTransportTickedGivesZeroAtOnce() {
        startOn(QStringLiteral("pty"));
        // Unticked after startOn, so the port is already open and only the settings that
        // exchange() reads have changed.
        Properties().ckEnableSerial->setChecked(false);
        Properties().ckEnableTCP->setChecked(false);
        Properties().ckEnableModem->setChecked(false);
        const Result r = exchange();
        QCOMPARE(int(r.code), 0);
        QCOMPARE(r.bytesMsg, -1);
        QTest::qWait(200);
        QCOMPARE(sends(), 0);
        QCOMPARE(prompts->messages(), QStringList());
    }
};

QTEST_MAIN(tst_SendCommand)
#include "tst_sendcommand.moc"
