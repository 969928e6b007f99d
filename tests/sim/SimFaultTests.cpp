/*
 * Runs the simulator with injected faults (silence, dropped replies, noise, bursts, delay, bad
 * CRC, dropped connections, refused parameter writes) and checks what arrives on the test line.
 * Each test sets simulator.faults(), opens a TestLine on one of the transports that
 * addTransportRows expands, and writes raw request frames. A QSignalSpy on frameReceived tells
 * when the unit has taken a request, separately from when its reply arrives. Where nothing may
 * arrive, the test waits a fixed quiet time, since no event marks the absence of a reply.
 */
#include "tst_sim.h"

#include "TestLine.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kAck17 = hex("7E 01 00 FE 01 00 11 A1 EE 7F");
const QByteArray kRun = hex("7E 01 00 11 01 00 01 94 F6 7F");
constexpr int kQuietMs = 150; // long enough for an unwanted reply to show up

// Waits until the simulator has taken `count` frames.
bool waitForFrames(QSignalSpy& spy, int count) {
    while (spy.count() < count)
        if (!spy.wait(3000))
            return false;
    return true;
}

} // namespace

void SimTest::faults_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<sim::Faults>("faults");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("late");     // nothing on the line when the unit takes the frame
    QTest::addColumn<int>("minPieces"); // the reply arrives in at least this many reads

    sim::Faults silent;
    silent.silent = true;
    sim::Faults dropTwo;
    dropTwo.dropReplies = 2;
    sim::Faults noisy;
    noisy.noise = hex("00 41 7F 0D");
    sim::Faults bursts;
    bursts.burstSize = 3;
    bursts.burstGapMs = 40;
    sim::Faults slow;
    slow.replyDelayMs = 100;

    // Three requests go out. With two replies dropped, only the third (code 9) is answered, which
    // is why that row's reply is the version acknowledgment.
    const QByteArray threeRequests = kRun + request(1, 13, hex("00")) + request(1, 9, hex("00"));
    // late holds for the silent and the slow rows: both are checked for an empty line right after
    // the unit has taken the frame. The burst row expects at least two reads because 3-byte bursts
    // with 40 ms gaps split the 10-byte acknowledgment.
    const struct {
        const char* name;
        sim::Faults faults;
        QByteArray requests;
        QByteArray reply;
        bool late;
        int minPieces;
    } rows[] = {
        {"silence", silent, kRun, {}, true, 0},
        {"two replies dropped", dropTwo, threeRequests,
         hex("7E 01 00 FE 05 00 09 02 03 01 00 D6 23 7F"), false, 1},
        {"noise before the reply", noisy, kRun, hex("00 41 7F 0D") + kAck17, false, 1},
        {"reply in bursts", bursts, kRun, kAck17, false, 2},
        {"slow line", slow, kRun, kAck17, true, 1},
    };
    // Each row becomes one test row per transport, and the lambda appends the columns that follow
    // transport, in the order declared above.
    for (const auto& row : rows)
        addTransportRows(row.name, [&](QTestData& data) {
            data << row.faults << row.requests << row.reply << row.late << row.minPieces;
        });
}

void SimTest::faults() {
    QFETCH(QString, transport);
    QFETCH(sim::Faults, faults);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, reply);
    QFETCH(bool, late);
    QFETCH(int, minPieces);

    sim::Simulator simulator;
    // The faults are set before the line opens, so they already apply to the first request.
    simulator.faults() = faults;
    QSignalSpy taken(&simulator, &sim::Simulator::frameReceived);
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    line->write(requests);
    // The spy must reach the number of frames in the written bytes, which is three for the
    // dropped-replies row.
    QVERIFY(waitForFrames(taken, int(framesIn(requests).size())));
    if (late)
        QCOMPARE(line->received, QByteArray());
    // An empty expected reply can only be checked by waiting kQuietMs. Otherwise the test waits
    // for the exact byte count, and the comparison below then catches any extra or wrong bytes.
    if (reply.isEmpty())
        QTest::qWait(kQuietMs);
    else
        QVERIFY(line->waitForBytes(reply.size()));
    QCOMPARE(line->received.toHex(' '), reply.toHex(' '));
    QVERIFY(line->reads >= minPieces);
}

void SimTest::badCrcReply_data() {
    QTest::addColumn<QString>("transport");
    addTransportRows("run acknowledged with a bad CRC", [](QTestData&) {});
}

// The reply keeps its shape but its CRC is wrong, and not the unchecked 00 00.
void SimTest::badCrcReply() {
    QFETCH(QString, transport);
    sim::Simulator simulator;
    simulator.faults().badCrc = true;
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    line->write(kRun);
    QVERIFY(line->waitForBytes(kAck17.size()));
    const QByteArray got = line->received;
    QCOMPARE(got.size(), kAck17.size());
    // The first seven bytes (start byte, identifier, code, length, payload) and the end byte match
    // the good acknowledgment, so only the two CRC bytes at offset 7 differ. 00 00 is excluded
    // because a zero CRC is accepted unchecked. framesIn finding nothing confirms that a receiver
    // rejects the reply.
    QCOMPARE(got.left(7), kAck17.left(7));
    QCOMPARE(got.right(1), kAck17.right(1));
    QVERIFY(got.mid(7, 2) != kAck17.mid(7, 2));
    QVERIFY(got.mid(7, 2) != hex("00 00"));
    QVERIFY(framesIn(got).isEmpty());
}

void SimTest::dropConnection_data() {
    QTest::addColumn<bool>("afterNextFrame");
    QTest::newRow("on request") << false;
    QTest::newRow("after the next frame") << true;
}

// The connection goes; the next client is served as usual.
void SimTest::dropConnection() {
    QFETCH(bool, afterNextFrame);
    sim::Simulator simulator;
    const auto line = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(line);
    line->write(kRun);
    QVERIFY(line->waitForBytes(kAck17.size()));

    // With dropAfterNextFrame, the second run request is still taken (receivedCount 17 becomes 2),
    // but the connection closes before its acknowledgment, so only the first acknowledgment is on
    // the line.
    if (afterNextFrame) {
        simulator.faults().dropAfterNextFrame = true;
        line->write(kRun);
    } else {
        simulator.dropConnection();
    }
    QVERIFY(line->waitUntilClosed());
    QCOMPARE(line->received, kAck17);
    QCOMPARE(simulator.receivedCount(17), afterNextFrame ? 2 : 1);

    // A new client connects to the same port and must get a normal acknowledgment, so the drop
    // leaves the simulator serving.
    const auto next = TestLine::openTcp(simulator.tcpPort());
    QVERIFY(next);
    next->write(kRun);
    QVERIFY(next->waitForBytes(kAck17.size()));
    QCOMPARE(next->received, kAck17);
}

// A late reply belongs to the connection that asked, not to its successor.
void SimTest::replyGoesToRequester() {
    sim::Simulator simulator;
    simulator.faults().replyDelayMs = 100;
    QSignalSpy taken(&simulator, &sim::Simulator::frameReceived);
    const auto first = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(first);
    first->write(kRun);
    // The first request must be taken before the second connection opens. Its acknowledgment is
    // delayed 100 ms, and the second line must receive exactly the version reply, with no run
    // acknowledgment before it.
    QVERIFY(waitForFrames(taken, 1));

    const auto second = TestLine::openTcp(simulator.tcpPort());
    QVERIFY(second);
    const QByteArray version = hex("7E 01 00 FE 05 00 09 02 03 01 00 D6 23 7F");
    second->write(request(1, 9, hex("00")));
    QVERIFY(second->waitForBytes(version.size()));
    QCOMPARE(second->received.toHex(' '), version.toHex(' '));
}

void SimTest::ignoredWrite_data() {
    QTest::addColumn<QString>("transport");
    addTransportRows("APN refused", [](QTestData&) {});
}

// A refused parameter is acknowledged like any other, but a read still finds
// the old value; the parameters around it are stored.
void SimTest::ignoredWrite() {
    QFETCH(QString, transport);
    sim::Simulator simulator;
    // Code 46 is refused and 47 is not. The acknowledgment payloads 2E and 2F are those two codes.
    simulator.faults().ignoredWrites = {46};
    // The old value is read before any request, so it can be compared after the refused write.
    const QByteArray before = simulator.state().parameter(46);
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    line->write(request(1, 46, "novo.apn") + request(1, 47, "usr"));
    const QByteArray acks = sim::encodeFrame(1, sim::kAckCode, hex("2E")).wire +
                            sim::encodeFrame(1, sim::kAckCode, hex("2F")).wire;
    QVERIFY(line->waitForBytes(acks.size()));
    QCOMPARE(line->received.toHex(' '), acks.toHex(' '));
    QCOMPARE(simulator.state().parameter(46), before);
    QCOMPARE(simulator.state().parameter(47), QByteArray("usr"));
}
