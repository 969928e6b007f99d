/*
 * Drives the simulator end to end over test lines. It checks replies per firmware and command,
 * query payloads, the login and run flags, memory writes, identifier changes, the restart after a
 * reset, debug trace output, the modem's AT dialogue and escape, and reconnecting clients. Most
 * tests set simulator state, faults or modem settings first, open a line, and write request frames
 * built with request() or literal bytes. They then wait for an exact byte count or a text and
 * compare hex dumps. Afterwards they read the simulator state back, to check effects that the wire
 * does not show.
 */
#include "tst_sim.h"

#include "TestLine.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kAck17 = hex("7E 01 00 FE 01 00 11 A1 EE 7F");
const QByteArray kRun = hex("7E 01 00 11 01 00 01 94 F6 7F");
constexpr int kTraceSettleMs = 700; // over three trace intervals
constexpr int kGuardMs = 100;       // the modem's escape guard time in these tests
constexpr int kQuietMs = 200;       // long enough for an answer that must not come

// Writes in pieces of pieceSize bytes (0: at once), letting each piece travel.
void writeInPieces(TestLine& line, const QByteArray& bytes, int pieceSize) {
    if (pieceSize <= 0) {
        line.write(bytes);
        return;
    }
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        line.write(bytes.mid(at, pieceSize));
        QTest::qWait(10);
    }
}

} // namespace

void SimTest::replies_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("answerWrongLogin");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("rejected"); // frames the unit threw away

    const QByteArray version = request(1, 9, hex("00"));
    const QByteArray wrongLogin = request(1, 12, hex("01 02 03 04"));
    const QByteArray badCrc = hex("7E 01 00 11 01 00 01 94 F7 7F");
    const QByteArray unchecked = hex("7E 01 00 11 01 00 01 00 00 7F");
    const QString standard = QStringLiteral("2.3.1.0");
    // Where a request must go unanswered, a run request follows it: the first
    // reply on the line must then be the run acknowledgment.
    const struct {
        const char* name;
        QString firmware;
        bool answerWrongLogin;
        QByteArray requests;
        int pieceSize;
        QByteArray reply;
        // rejected defaults to 0, so only the bad-CRC row gives it. Rows for another identifier or
        // an unknown command leave it at 0, because those frames are not counted as thrown away.
        int rejected = 0;
    } rows[] = {
        {"run", standard, false, kRun, 0, kAck17},
        {"version, 5 bytes", standard, false, version, 0,
         hex("7E 01 00 FE 05 00 09 02 03 01 00 D6 23 7F")},
        {"version with PIC, 6 bytes", QStringLiteral("2.3.1.5.12"), false, version, 0,
         hex("7E 01 00 FE 06 00 09 02 03 01 05 0C E1 DE 7F")},
        {"login, right password", standard, false, hex("7E 01 00 0C 04 00 08 00 07 03 8A B5 7F"), 0,
         hex("7E 01 00 FE 01 00 0C 61 E7 7F")},
        {"login, wrong password unanswered", standard, false, wrongLogin + kRun, 0, kAck17},
        {"login, wrong password refused", standard, true, wrongLogin, 0,
         hex("7E 01 00 FE 01 00 00 61 E2 7F")},
        {"other identifier ignored", standard, false, request(2, 17, hex("01")) + kRun, 0, kAck17},
        {"bad CRC ignored", standard, false, badCrc + kRun, 0, kAck17, 1},
        {"zero CRC answered", standard, false, unchecked, 0, kAck17},
        {"unknown command unanswered", standard, false, request(1, 200, hex("00")) + kRun, 0,
         kAck17},
        {"request split across reads", standard, false, kRun, 3, kAck17},
        {"noise before the request", standard, false, hex("00 7F 7D 41") + kRun, 0, kAck17},
        {"two requests in one read", standard, false, kRun + kRun, 0, kAck17 + kAck17},
    };
    // Every row is repeated for each transport. The lambda appends the columns after transport in
    // declaration order.
    for (const auto& row : rows)
        addTransportRows(row.name, [&](QTestData& data) {
            data << row.firmware << row.answerWrongLogin << row.requests << row.pieceSize
                 << row.reply << row.rejected;
        });
}

void SimTest::replies() {
    QFETCH(QString, transport);
    QFETCH(QString, firmware);
    QFETCH(bool, answerWrongLogin);
    QFETCH(QByteArray, requests);
    QFETCH(int, pieceSize);
    QFETCH(QByteArray, reply);
    QFETCH(int, rejected);

    sim::Simulator simulator;
    // The firmware text must parse. The row with five numbers produces a 6-byte version payload,
    // and the rows with four produce 5 bytes.
    QVERIFY(sim::setFirmwareFromText(simulator.state(), firmware));
    // answerWrongLogin decides whether a wrong password gets a reply at all. Without it, the run
    // request sent after it must give the first reply.
    simulator.state().answerWrongLogin = answerWrongLogin;
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    writeInPieces(*line, requests, pieceSize);
    QVERIFY(line->waitForBytes(reply.size()));
    QCOMPARE(line->received.toHex(' '), reply.toHex(' '));
    // Only frames that fail the checks count here. Frames answered or ignored by design do not.
    QCOMPARE(simulator.rejectedCount(), rejected);
}

void SimTest::queryReplies_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("lastPayload");

    const QString standard = QStringLiteral("2.3.1.0");

    // Each expected payload starts with the code it answers (44 for 68, 52 for 82, and so on),
    // followed by data taken from the unit state that queryReplies sets up.
    QTest::newRow("read I/O") << standard << request(1, 68, hex("00")) << hex("44 05 02");
    QTest::newRow("set outputs, read I/O")
        << standard << request(1, 69, hex("01 04 00")) + request(1, 68, hex("00"))
        << hex("44 05 04");
    QTest::newRow("active SIM") << standard << request(1, 82, hex("00")) << hex("52 01");
    QTest::newRow("switch SIM answers the card in use")
        << standard << request(1, 81, hex("00")) << hex("51 01");
    QTest::newRow("switch SIM, then read")
        << standard << request(1, 81, hex("00")) + request(1, 82, hex("00")) << hex("52 02");
    // The signal level set to 17 shows up as the byte 11 here, and as "17" in the text reply of
    // the next row.
    QTest::newRow("signal level") << standard << request(1, 83, {}) << hex("53 11");
    QTest::newRow("signal as radio text")
        << standard << request(1, 15, "AT+CSQ\r\n") << hex("0F") + "+CSQ: 17,0\r\n";
    QTest::newRow("analog input, high byte first")
        << standard << request(1, 92, hex("00")) << hex("01 23");
    QTest::newRow("parameter read back with its number")
        << standard << request(1, 18, "1234") + request(1, 63, hex("12"))
        << hex("3F 04") + "1234" + hex("12");
    QTest::newRow("port read back low byte first")
        << standard << request(1, 50, hex("1F 90")) + request(1, 63, hex("32"))
        << hex("3F 90 1F 32");
    // After the 07 come 36 zero bytes, so the report's layout is fixed apart from the restart
    // cause.
    QTest::newRow("status report")
        << standard << request(1, 65, hex("3F")) << hex("41 00") + hex("07") + QByteArray(36, '\0');
    QTest::newRow("counter reset")
        << standard << request(1, 65, hex("21") + QByteArray(44, '\0')) << hex("41");
    QTest::newRow("parameter read back, 2.3.0 build 4")
        << QStringLiteral("2.3.0.4") << request(1, 18, "1234") + request(1, 63, hex("12"))
        << hex("3F 04") + "1234";
    // Under 2.2.9, code 63 with 01 returns memory part 1 as filled in queryReplies, not a
    // parameter.
    QTest::newRow("memory part, 2.2.9")
        << QStringLiteral("2.2.9.0") << request(1, 63, hex("01")) << hex("3F") + "part 1";
}

// Query answers; how they travel is the same on every line, so TCP only.
void SimTest::queryReplies() {
    QFETCH(QString, firmware);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, lastPayload);

    sim::Simulator simulator;
    sim::UnitState& unit = simulator.state();
    QVERIFY(sim::setFirmwareFromText(unit, firmware));
    // Memory parts 0 to 3 get distinct texts, so the row that reads a part can tell which part
    // came back.
    for (int part = 0; part < 4; ++part)
        unit.memoryParts[part] = "part " + QByteArray::number(part);
    unit.inputMask = 0x05;
    unit.outputMask = 0x02;
    unit.analogValue = 0x0123;
    unit.signal = 17;
    unit.status[0] = 7; // restart cause, at report offset 2
    const auto line = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(line);

    line->write(requests);
    // QTRY_COMPARE polls until as many frames have come back as were sent. Only the last one is
    // compared, and the earlier replies merely have to be present.
    const qsizetype count = framesIn(requests).size();
    QTRY_COMPARE(framesIn(line->received).size(), count);
    const sim::Frame last = framesIn(line->received).last();
    QCOMPARE(last.code(), sim::kAckCode);
    QCOMPARE(last.payload().toHex(' '), lastPayload.toHex(' '));
}

void SimTest::unitFlags() {
    sim::Simulator simulator;
    const auto line = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(line);
    const sim::UnitState& unit = simulator.state();

    // Replies come asynchronously, so the flags are read only after both acknowledgments have been
    // sent.
    line->write(request(1, 12, hex("08 00 07 03")) + request(1, 17, hex("01")));
    QTRY_COMPARE(simulator.sentFrames().size(), 2);
    QVERIFY(unit.loggedIn);
    QVERIFY(unit.running);

    line->write(request(1, 17, hex("00")) + request(1, 13, hex("00")));
    QTRY_COMPARE(simulator.sentFrames().size(), 4);
    QVERIFY(!unit.running);
    QVERIFY(!unit.loggedIn);
    // receivedCount counts per code over the whole test, so code 17 counts both the start and the
    // stop.
    QCOMPARE(simulator.receivedCount(17), 2);
    QCOMPARE(simulator.receivedCount(12), 1);
}

// Address 0x0010 (low first), count 3, then the data; gaps are filled with FF.
void SimTest::memoryWrite() {
    sim::Simulator simulator;
    const auto line = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(line);

    // The 7E in the data checks that the unit stores the unescaped byte. Memory grows to address
    // plus count, with 16 FF bytes before the data.
    line->write(request(1, 3, hex("10 00 03 00 AA 7E BB")));
    // 10 bytes is the size of an acknowledgment with a one-byte payload.
    QVERIFY(line->waitForBytes(10));
    QCOMPARE(line->received.toHex(' '), hex("7E 01 00 FE 01 00 03 21 E3 7F").toHex(' '));
    QCOMPARE(simulator.state().firmwareMemory.toHex(' '),
             (QByteArray(16, char(0xFF)) + hex("AA 7E BB")).toHex(' '));
}

void SimTest::identifierChange_data() {
    QTest::addColumn<QString>("transport");
    addTransportRows("new identifier 2", [](QTestData&) {});
}

// A new identifier is kept until the unit's next reset: the acknowledgment
// and every later request until the reset go by the old one, the reset is
// acknowledged from it too, and only then the unit answers the new one.
void SimTest::identifierChange() {
    QFETCH(QString, transport);
    // This is the acknowledgment of the reset (code 11), and it still comes from identifier 1.
    const QByteArray ack11From1 = hex("7E 01 00 FE 01 00 0B 20 25 7F");
    sim::Simulator simulator;
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    // Code 58 with 02 00 sets the identifier to 2, low byte first. The acknowledgment still comes
    // from identifier 1.
    line->write(request(1, 58, hex("02 00")));
    QVERIFY(line->waitForBytes(10));
    QCOMPARE(line->received.toHex(' '), hex("7E 01 00 FE 01 00 3A E1 F1 7F").toHex(' '));

    line->received.clear();
    line->write(request(2, 17, hex("01")) + kRun);
    QVERIFY(line->waitForBytes(10));
    QCOMPARE(line->received.toHex(' '), kAck17.toHex(' ')); // identifier 2 not yet

    line->received.clear();
    line->write(request(1, 11, hex("00")));
    QVERIFY(line->waitForBytes(10));
    QCOMPARE(line->received.toHex(' '), ack11From1.toHex(' '));

    line->received.clear();
    // After the reset, the run request to identifier 1 gets nothing and the one to identifier 2 is
    // answered from identifier 2. The single 10-byte reply shows this.
    line->write(kRun + hex("7E 02 00 11 01 00 01 94 C5 7F"));
    QVERIFY(line->waitForBytes(10));
    QCOMPARE(line->received.toHex(' '), hex("7E 02 00 FE 01 00 11 A1 DD 7F").toHex(' '));
}

void SimTest::restartAfterReset_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("neverRestarts");
    addTransportRows("restarts", [](QTestData& row) { row << false; });
    addTransportRows("never restarts", [](QTestData& row) { row << true; });
}

// After it acknowledged a reset the unit hears nothing while it restarts, then
// answers again logged out, with the new firmware when its flag was set.
void SimTest::restartAfterReset() {
    QFETCH(QString, transport);
    QFETCH(bool, neverRestarts);
    sim::Simulator simulator;
    // An 800 ms quiet period after the reset acknowledgment. The first later request must be
    // counted as unheard within 700 ms. The next one is sent a further 800 ms on, after the quiet
    // period has ended.
    simulator.state().resetQuietMs = 800;
    simulator.state().loggedIn = true;
    simulator.faults().neverRestarts = neverRestarts;
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);
    // Code 59 comes before the reset and is acknowledged first. The two 10-byte acknowledgments
    // make up the 20 bytes waited for.
    line->write(request(1, 59, hex("FE 03 01 00 02")) + request(1, 11, hex("00")));
    QVERIFY(line->waitForBytes(20));
    QCOMPARE(line->received.toHex(' '), (sim::encodeFrame(1, sim::kAckCode, hex("3B")).wire +
                                         sim::encodeFrame(1, sim::kAckCode, hex("0B")).wire)
                                            .toHex(' '));
    line->received.clear();
    line->write(request(1, 9, hex("00"))); // while it restarts
    QVERIFY(QTest::qWaitFor([&] { return simulator.unheardCount() == 1; }, 700));
    QTest::qWait(800);
    line->write(request(1, 9, hex("00")));
    if (neverRestarts) {
        // A unit that never restarts stays deaf, so the second request is unheard too. The 50 ms
        // pause confirms that no reply follows.
        QVERIFY(QTest::qWaitFor([&] { return simulator.unheardCount() == 2; }));
        QTest::qWait(50);
        QVERIFY(line->received.isEmpty());
        return;
    }
    const QByteArray version = sim::encodeFrame(1, sim::kAckCode, hex("09 02 03 01 01")).wire;
    QVERIFY(line->waitForBytes(version.size()));
    QCOMPARE(line->received.toHex(' '), version.toHex(' '));
    QVERIFY(!simulator.state().loggedIn);
    // The request sent during the restart went to unheardCount and not to receivedCount, so code 9
    // counts once.
    QCOMPARE(simulator.receivedCount(9), 1);
}

void SimTest::debugTrace_data() {
    QTest::addColumn<QString>("transport");
    addTransportRows("debug on, then off", [](QTestData&) {});
}

void SimTest::debugTrace() {
    QFETCH(QString, transport);
    const QByteArray ack10 = hex("7E 01 00 FE 01 00 0A E1 E5 7F");
    sim::Simulator simulator;
    const auto line = TestLine::open(simulator, transport);
    QVERIFY(line);

    line->write(request(1, 10, hex("01")));
    // The acknowledgment must come before the first trace text. The next wait then requires one
    // whole trace line.
    QVERIFY(line->waitForText("dbg: t="));
    QVERIFY(line->received.startsWith(ack10));
    QVERIFY(line->waitForText("state=idle\r\n"));

    line->write(request(1, 10, hex("00")));
    // afterOff marks the end of the second acknowledgment. Any bytes after it during
    // kTraceSettleMs would be trace that kept coming after debug was turned off.
    QTRY_COMPARE(line->received.count(ack10), 2);
    const qsizetype afterOff = line->received.lastIndexOf(ack10) + ack10.size();
    QTest::qWait(kTraceSettleMs);
    QCOMPARE(line->received.mid(afterOff), QByteArray());
}

// The tool's debugger window listens on a connection of its own.
void SimTest::traceFollowsNewTcpClient() {
    sim::Simulator simulator;
    const auto runner = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(runner);
    runner->write(request(1, 10, hex("01")));
    QVERIFY(runner->waitForBytes(10));

    // The second connection receives trace without asking for it, because trace output follows the
    // newest TCP client.
    const auto debugger = TestLine::openTcp(simulator.tcpPort());
    QVERIFY(debugger);
    QVERIFY(debugger->waitForText("dbg: t="));
}

void SimTest::modemDialogue_data() {
    QTest::addColumn<QByteArray>("terminator");
    QTest::newRow("CR") << QByteArray("\r");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

// Before CONNECT the unit hears nothing; after it, everything is data for the
// unit: an "AT" then is no command and gets no answer.
void SimTest::modemDialogue() {
    QFETCH(QByteArray, terminator);
    sim::Simulator simulator;
    simulator.setModemMode(true);
    const auto line = TestLine::open(simulator, QStringLiteral("pty"));
    QVERIFY(line);

    // The run frame sent before CONNECT reaches no unit, and only the AT gets an answer, with CR,
    // LF or CR LF as the terminator.
    line->write(kRun + "AT" + terminator);
    QVERIFY(line->waitForText("OK\r\n"));
    QCOMPARE(line->received, QByteArray("OK\r\n"));
    QCOMPARE(simulator.receivedCount(17), 0);

    line->write("ATDT5551234" + terminator);
    QVERIFY(line->waitForText("CONNECT\r\n"));
    // After CONNECT, a lowercase "at" is passed on as data. The quiet wait confirms that no OK
    // follows, and the command log keeps only the two commands sent before connecting.
    line->write("at" + terminator + kRun);
    QVERIFY(line->waitForText(kAck17));
    QTest::qWait(kQuietMs);
    QCOMPARE(line->received, "OK\r\nCONNECT\r\n" + kAck17);
    QCOMPARE(simulator.modem().commands(), (QByteArrayList{"AT", "ATDT5551234"}));
}

void SimTest::modemEscape_data() {
    QTest::addColumn<QByteArray>("before"); // sent right in front of "+++"
    QTest::addColumn<bool>("guardBefore");  // the line is quiet for the guard time first
    QTest::addColumn<QByteArray>("after");  // sent right after "+++"
    QTest::addColumn<bool>("escaped");
    QTest::newRow("guard time on both sides") << QByteArray() << true << QByteArray() << true;
    QTest::newRow("no guard time before") << kRun << false << QByteArray() << false;
    QTest::newRow("a byte within the guard after")
        << QByteArray() << true << QByteArray("x") << false;
    QTest::newRow("four plus signs") << QByteArray() << true << QByteArray("+") << false;
}

// "+++" with the guard time before and after puts the modem back in command
// mode ("OK"); anything else is data. In command mode frames reach nobody;
// "ATH" hangs up and a new "ATDT" connects again.
void SimTest::modemEscape() {
    QFETCH(QByteArray, before);
    QFETCH(bool, guardBefore);
    QFETCH(QByteArray, after);
    QFETCH(bool, escaped);
    sim::Simulator simulator;
    simulator.setModemMode(true);
    simulator.modem().guardMs = kGuardMs;
    const auto line = TestLine::open(simulator, QStringLiteral("pty"));
    QVERIFY(line);
    line->write("ATDT1\r");
    QVERIFY(line->waitForText("CONNECT\r\n"));
    line->received.clear();

    // Waiting twice the guard time gives the quiet time before "+++". The wait of three guard
    // times after it gives the quiet time after. Rows with data before, a byte after, or a fourth
    // plus sign break the pattern.
    if (guardBefore)
        QTest::qWait(2 * kGuardMs);
    line->write(before + "+++" + after);
    QTest::qWait(3 * kGuardMs);
    line->write(kRun);
    if (!escaped) {
        // Without a valid escape, the run frame still reaches the unit, and no OK appears.
        QVERIFY(line->waitForText(kAck17)); // still online
        QVERIFY(!line->received.contains("OK"));
        QCOMPARE(simulator.modem().commands(), QByteArrayList{"ATDT1"});
        return;
    }
    QVERIFY(line->waitForText("OK\r\n"));
    QTest::qWait(kQuietMs);
    QCOMPARE(simulator.receivedCount(17), 0); // command mode: the frame reached nobody
    QVERIFY(simulator.modemConnected());

    line->write("ATH\r" + kRun);
    // The first OK answers "+++" and the second answers ATH. The run frame in between gets
    // nothing, because in command mode frames reach nobody.
    QVERIFY(line->waitForText("OK\r\nOK\r\n"));
    QVERIFY(!simulator.modemConnected());
    line->write("ATDT2\r");
    QVERIFY(line->waitForText("CONNECT\r\n"));
    line->write(kRun);
    QVERIFY(line->waitForText(kAck17));
    QCOMPARE(simulator.receivedCount(17), 1);
    // "+++" is recorded in the command log next to the AT commands.
    QCOMPARE(simulator.modem().commands(), (QByteArrayList{"ATDT1", "+++", "ATH", "ATDT2"}));
}

// A lost carrier is told with "NO CARRIER"; the modem is in command mode again.
void SimTest::modemDropsCarrier() {
    sim::Simulator simulator;
    simulator.setModemMode(true);
    const auto line = TestLine::open(simulator, QStringLiteral("pty"));
    QVERIFY(line);
    // The final comparison of everything received shows that dropping the carrier while not
    // connected writes nothing.
    simulator.dropCarrier(); // not connected: nothing to tell
    line->write("ATDT1\r");
    QVERIFY(line->waitForText("CONNECT\r\n"));

    simulator.dropCarrier();
    QVERIFY(line->waitForText("NO CARRIER\r\n"));
    QVERIFY(!simulator.modemConnected());
    // After NO CARRIER, the run frame reaches nobody and "AT" is answered, so the modem is back in
    // command mode.
    line->write(kRun + "AT\r");
    QVERIFY(line->waitForText("NO CARRIER\r\nOK\r\n"));
    QCOMPARE(simulator.receivedCount(17), 0);
    QCOMPARE(line->received, QByteArray("CONNECT\r\nNO CARRIER\r\nOK\r\n"));
}

// The tool closes and reopens the port between jobs; the unit stays reachable.
void SimTest::ptyReopened() {
    sim::Simulator simulator;
    const QString path = simulator.openPty();
    QVERIFY(path.startsWith(QLatin1String("/dev/")));
    for (int round = 0; round < 2; ++round) {
        // Each round opens a new line, which goes out of scope at the end of the round, so the
        // second round reaches the unit through a reopened port.
        const auto line = TestLine::openSerial(path);
        QVERIFY(line);
        line->write(kRun);
        QVERIFY(line->waitForBytes(kAck17.size()));
        QCOMPARE(line->received, kAck17);
    }
}

void SimTest::newTcpClientReplacesOld() {
    sim::Simulator simulator;
    const auto first = TestLine::open(simulator, QStringLiteral("tcp"));
    QVERIFY(first);
    first->write(kRun);
    QVERIFY(first->waitForBytes(kAck17.size()));

    const auto second = TestLine::openTcp(simulator.tcpPort());
    QVERIFY(second);
    // The second connection closes the first. The first line must hold only its own
    // acknowledgment, and the second run request is answered on the second line only.
    QVERIFY(first->waitUntilClosed());
    second->write(kRun);
    QVERIFY(second->waitForBytes(kAck17.size()));
    QCOMPARE(second->received, kAck17);
    QCOMPARE(first->received, kAck17);
}
