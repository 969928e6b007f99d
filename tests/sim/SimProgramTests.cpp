/*
 * Runs the simulator program as a child process and checks it from outside. Program starts it with
 * the row's arguments, reads the first line it prints, and kills it if a test leaves it running.
 * That first line names either a loopback TCP port or a pty device, and openAnnounced turns it
 * into a TestLine. The data rows write their requests and compare every byte received,
 * programLogsFrames reads the log lines that follow, and programRejects expects exit code 1 with
 * text on stderr for each bad command line.
 */
#include "tst_sim.h"

#include "TestLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Every wait on the child (for a line, for an exit after terminate, for a rejected start) is
// bounded by this, so a hung program fails the test instead of stalling it.
constexpr int kTimeoutMs = 5000;

// Starts the program and reads its first line; the process ends with the test.
struct Program {
    explicit Program(const QStringList& arguments) {
        process.start(QStringLiteral(SIM_PROGRAM), arguments);
    }
    // Kills only a process still running, so a test that already saw it exit adds nothing; the
    // wait lets the child finish before the QProcess member goes away.
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kTimeoutMs);
        }
    }
    QString readLine() {
        // qWaitFor spins the event loop, which is what lets QProcess read stdout; on timeout the
        // empty string makes openAnnounced return null.
        if (!QTest::qWaitFor([this] { return process.canReadLine(); }, kTimeoutMs))
            return {};
        return QString::fromLatin1(process.readLine()).trimmed();
    }
    // SIGTERM must end it cleanly.
    bool terminates() {
        process.terminate();
        // Passes only when the process ends by itself within the timeout with code 0; a crash, a
        // hang or a nonzero code all fail.
        return process.waitForFinished(kTimeoutMs) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QProcess process;
};

std::unique_ptr<TestLine> openAnnounced(const QString& firstLine) {
    static const QRegularExpression tcp(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)$"));
    static const QRegularExpression pty(QStringLiteral("^pty (/dev/\\S+)$"));
    if (const auto match = tcp.match(firstLine); match.hasMatch())
        return TestLine::openTcp(quint16(match.captured(1).toUInt()));
    if (const auto match = pty.match(firstLine); match.hasMatch())
        return TestLine::openSerial(match.captured(1));
    return nullptr;
}

} // namespace

void SimTest::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("reply");

    // Port 0 leaves the port to the program, so the test learns it only from the announced first
    // line.
    QTest::newRow("tcp, identifier 5")
        << QStringList{"--tcp", "127.0.0.1:0", "--id", "5"} << request(5, 17, hex("01"))
        << sim::encodeFrame(5, sim::kAckCode, hex("11")).wire;
    QTest::newRow("pty, firmware with PIC")
        << QStringList{"--pty", "--firmware", "2.3.1.5.12"} << request(1, 9, hex("00"))
        << hex("7E 01 00 FE 06 00 09 02 03 01 05 0C E1 DE 7F");
    QTest::newRow("pty, next firmware taken up at the reset")
        << QStringList{"--pty", "--reset-quiet-ms", "0", "--next-firmware", "3.0.2.7"}
        << request(1, 59, hex("FE 03 01 00 02")) + request(1, 11, hex("00")) +
               request(1, 9, hex("00"))
        << sim::encodeFrame(1, sim::kAckCode, hex("3B")).wire +
               sim::encodeFrame(1, sim::kAckCode, hex("0B")).wire +
               sim::encodeFrame(1, sim::kAckCode, hex("09 03 00 02 07")).wire;
    // Two requests go out but only one reply frame is expected.
    QTest::newRow("pty, password 1234")
        << QStringList{"--pty", "--password", "1234"}
        << request(1, 12, hex("08 00 07 03")) + request(1, 12, hex("01 02 03 04"))
        << hex("7E 01 00 FE 01 00 0C 61 E7 7F");
    // The access point is acknowledged, and the read finds the first-start value.
    QTest::newRow("pty, access point refused")
        << QStringList{"--pty", "--ignore-write", "46"}
        << request(1, 46, "novo.apn") + request(1, 63, hex("2E"))
        << sim::encodeFrame(1, sim::kAckCode, hex("2E")).wire +
               sim::encodeFrame(1, sim::kAckCode, hex("3F 12") + "apn.exemplo.com.br" + hex("2E"))
                   .wire;
}

// The wait ends once at least reply.size() bytes are in, and the comparison covers everything
// received by then, so extra bytes arriving in the same read also fail the row.
void SimTest::program() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, reply);

    Program program(arguments);
    const QString firstLine = program.readLine();
    const auto line = openAnnounced(firstLine);
    // The first line is printed on failure, so a timeout shows as empty and a wrong announcement
    // shows as its own text.
    QVERIFY2(line, qPrintable(firstLine));
    line->write(requests);
    QVERIFY(line->waitForBytes(reply.size()));
    QCOMPARE(line->received.toHex(' '), reply.toHex(' '));
    // Ending with terminates checks the SIGTERM exit in every row.
    QVERIFY(program.terminates());
}

// --log: one line per frame, received then sent, in wire form.
void SimTest::programLogsFrames() {
    Program program({"--tcp", "127.0.0.1:0", "--log"});
    const auto line = openAnnounced(program.readLine());
    QVERIFY(line);
    // Both frames go out in one write; the log must still show each received frame on its own rx
    // line, then the single tx line.
    line->write(hex("7E 7D 5E 00 09 01 00 00 58 59 7F") + hex("7E 01 00 11 01 00 01 94 F6 7F"));
    QCOMPARE(program.readLine(), QStringLiteral("rx 7E 7D 5E 00 09 01 00 00 58 59 7F"));
    QCOMPARE(program.readLine(), QStringLiteral("rx 7E 01 00 11 01 00 01 94 F6 7F"));
    QCOMPARE(program.readLine(), QStringLiteral("tx 7E 01 00 FE 01 00 11 A1 EE 7F"));
    QVERIFY(program.terminates());
}

void SimTest::programRejects_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no line") << QStringList{};
    QTest::newRow("address without port") << QStringList{"--tcp", "127.0.0.1"};
    QTest::newRow("identifier too large") << QStringList{"--pty", "--id", "65536"};
    QTest::newRow("password not digits") << QStringList{"--pty", "--password", "80a3"};
    QTest::newRow("firmware too short") << QStringList{"--pty", "--firmware", "2.3.1"};
    QTest::newRow("firmware byte too large") << QStringList{"--pty", "--firmware", "2.3.1.256"};
    QTest::newRow("next firmware with PIC") << QStringList{"--pty", "--next-firmware", "3.0.2.7.1"};
    QTest::newRow("negative reset quiet") << QStringList{"--pty", "--reset-quiet-ms", "-1"};
    QTest::newRow("missing device") << QStringList{"--serial", "/nonexistent/tty"};
    QTest::newRow("ignored write not a number") << QStringList{"--pty", "--ignore-write", "APN"};
}

void SimTest::programRejects() {
    QFETCH(QStringList, arguments);
    Program program(arguments);
    // Each rejected command line must end the program on its own; the destructor then has nothing
    // to kill.
    QVERIFY(program.process.waitForFinished(kTimeoutMs));
    QCOMPARE(program.process.exitCode(), 1);
    QVERIFY(!program.process.readAllStandardError().isEmpty());
}
