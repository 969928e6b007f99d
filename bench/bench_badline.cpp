// quellmar-cli, the whole command as a production line runs it (start, login,
// the work, the restart, its files on disk), over a GPRS-like relay: every
// reply waits 600 ms (300 ms each way) and leaves in pieces of 8 bytes,
// 100 ms apart.  Each figure is beside its round-trip floor: the sum, over
// every reply the unit gave, of that delay and the gaps between its pieces,
// which a tool that sends the next frame the moment a reply is whole cannot
// beat.  Then a plain line on which one reply in a hundred comes 1.3 reply
// time-outs late: what the tool adds to what the late reply itself costs
// (its wait for the next send after a late reply).  The write is timed with
// the backup read the unit history takes first and without it.  The read is
// timed with its requests in flight together (as a relay gets it), one at a
// time, and against a unit that holds one frame while it answers (so falls
// back); "round trips" is what is left of the time once the bytes' own time
// on the relay (every piece's gap) is taken off, in 0.6 s round trips; "version
// queries" counts the firmware version asked.  Options: --kib N (firmware
// image, default 2).
#include "sim/Simulator.h"
#include "sim/UnitState.h"
#include "support/BenchSupport.h"
#include "support/SimulatorFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDelayMs = 600;
constexpr int kPieceBytes = 8;
constexpr int kPieceGapMs = 100;

// The line of a run: a GPRS-like relay, or a plain one whose every
// lateEvery-th reply to a block comes late.
struct Line {
    bool relay = true;
    int lateEvery = 0;
    QString wait = QStringLiteral("1");
    int rxFrames = -1; // the frames the unit holds while it answers (-1: all)
};
// --wait 0.2 at 9600 bit/s: 50 ticks of 50 ms.
constexpr int kPlainTimeoutMs = 500;
constexpr int kLateMs = kPlainTimeoutMs * 13 / 10;
constexpr int kBlockWrite = 3;

// Addressed lines of sixteen counting bytes, kib KiB of them, with their markers.
QByteArray image(int kib) {
    QByteArray file;
    const int bytes = kib * 1024;
    for (int at = 0; at < bytes; at += 16) {
        file += QByteArray::number(0x800 + at, 16).rightJustified(6, '0').toUpper();
        for (int i = 0; i < 16; ++i)
            file += ' ' + QByteArray::number((at + i) % 256, 16).rightJustified(2, '0').toUpper();
        file += "\r\n";
    }
    return file + ":A" + QByteArray::number(0x800 + bytes - 1, 16).toUpper() + "\r\n:C1234\r\n";
}

void writeImage(int kib) {
    QFile file(QStringLiteral("image.hex"));
    if (!file.open(QIODevice::WriteOnly) || file.write(image(kib)) < 0)
        qFatal("cannot write the image");
}

int pieces(const sim::Frame& reply) {
    return int(std::ceil(double(reply.wire.size()) / kPieceBytes));
}

// The floor: every reply's delay and the gaps between its pieces.
double floorSeconds(const sim::Simulator& unit) {
    double ms = 0;
    for (const sim::Frame& reply : unit.sentFrames())
        ms += kDelayMs + (pieces(reply) - 1) * kPieceGapMs;
    return ms / 1000.0;
}

// The bytes' own time on the relay: a gap for every piece.
double wireSeconds(const sim::Simulator& unit) {
    double ms = 0;
    for (const sim::Frame& reply : unit.sentFrames())
        ms += pieces(reply) * kPieceGapMs;
    return ms / 1000.0;
}

struct Run {
    double seconds = -1;
    double floor = -1;
    double wire = -1;
    int exitCode = -1;
    int late = 0; // replies that came late
    int versionQueries = 0;
};

Run runCli(const QStringList& command, const Line& line = {}) {
    SimulatorFixture unit;
    if (!unit.start(QStringLiteral("tcp")))
        return {};
    unit.unit().resetQuietMs = 0;
    if (line.relay) {
        unit.faults().roundTripMs = kDelayMs;
        unit.faults().burstSize = kPieceBytes;
        unit.faults().burstGapMs = kPieceGapMs;
    }
    for (int nth = line.lateEvery; line.lateEvery > 0 && nth < 100000; nth += line.lateEvery)
        unit.faults().frameFaults << sim::FrameFault{sim::FrameFault::Kind::Late, nth, kBlockWrite,
                                                     kLateMs, 0};
    unit.faults().rxFrames = line.rxFrames;
    const qsizetype faults = unit.faults().frameFaults.size();
    QProcess cli;
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    Run run;
    run.seconds = WallSeconds([&] {
        cli.start(QStringLiteral(QUELLMAR_CLI),
                  QStringList{QStringLiteral("--tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(unit.tcpPort()),
                              QStringLiteral("--id"), QStringLiteral("1"),
                              QStringLiteral("--password"), QStringLiteral("8073"),
                              QStringLiteral("--wait"), line.wait, QStringLiteral("--yes")}
                      << command);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    run.exitCode = cli.state() == QProcess::NotRunning ? cli.exitCode() : -1;
    run.floor = floorSeconds(unit.simulator());
    run.wire = wireSeconds(unit.simulator());
    run.versionQueries = unit.simulator().receivedCount(9);
    run.late = static_cast<int>(faults - unit.faults().frameFaults.size());
    return run;
}

// Firmware on a plain line, clean and with one late reply in every hundred
// blocks: the late reply costs its 1.3 time-outs; the tool adds the rest.
void lateReplies(int kib) {
    Say(QStringLiteral("firmware %1 KiB on a plain line, reply time-out %2 s; late replies come "
                       "%3 s after their block")
            .arg(kib)
            .arg(kPlainTimeoutMs / 1000.0)
            .arg(kLateMs / 1000.0));
    writeImage(kib);
    const QStringList words{QStringLiteral("firmware"), QStringLiteral("image.hex")};
    const Run clean = runCli(words, {false, 0, QStringLiteral("0.2")});
    const Run late = runCli(words, {false, 100, QStringLiteral("0.2")});
    Table table(
        {"line", "seconds", "late replies", "added per late s", "added/time-out", "result"});
    const auto result = [](const Run& run) {
        return run.exitCode == 0 ? QStringLiteral("ok")
                                 : QStringLiteral("FAILED (%1)").arg(run.exitCode);
    };
    table.add({QStringLiteral("clean"), Seconds(clean.seconds), QStringLiteral("0"), "-", "-",
               result(clean)});
    const double added =
        late.late > 0 ? (late.seconds - clean.seconds) / late.late - kLateMs / 1000.0 : 0.0;
    table.add({QStringLiteral("1 late in 100 blocks"), Seconds(late.seconds),
               QString::number(late.late), Seconds(added), Ratio(added * 1000.0 / kPlainTimeoutMs),
               result(late)});
    table.print();
    Say(QStringLiteral("goal: the tool adds at most one reply time-out per late reply"));
}

} // namespace

int main(int argc, char* argv[]) {
    const QString folder = UsePrivateEnvironment();
    QApplication app(argc, argv);
    const int kib = std::clamp(IntOption(app.arguments(), "--kib", 2), 1, 62);
    writeImage(kib);
    Say(QStringLiteral("quellmar-cli over a relay: replies %1 ms late, in pieces of %2 bytes %3 ms "
                       "apart; files in %4, on %5")
            .arg(kDelayMs)
            .arg(kPieceBytes)
            .arg(kPieceGapMs)
            .arg(folder, FileSystemOf(folder)));
    // The unit's own set, read on a clean line, for the writes.
    runCli({QStringLiteral("read"), QStringLiteral("--out"), QStringLiteral("unit.k57")},
           {false, 0, QStringLiteral("0.2")});
    Table table({"command", "seconds", "floor s", "seconds/floor", "round trips", "version queries",
                 "result"});
    struct Command {
        QString name;
        QStringList words;
        Line line;
    };
    Line holdsOne;
    holdsOne.rxFrames = 1;
    const QList<Command> commands = {
        {QStringLiteral("read-all, requests in flight"), {QStringLiteral("read")}, {}},
        {QStringLiteral("read-all --no-overlap"),
         {QStringLiteral("read"), QStringLiteral("--no-overlap")},
         {}},
        {QStringLiteral("read-all, a unit that holds one frame"),
         {QStringLiteral("--no-history"), QStringLiteral("read")},
         holdsOne},
        {QStringLiteral("write-all, backup read first"),
         {QStringLiteral("write"), QStringLiteral("unit.k57")},
         {}},
        {QStringLiteral("write-all --no-backup"),
         {QStringLiteral("write"), QStringLiteral("--no-backup"), QStringLiteral("unit.k57")},
         {}},
        {QStringLiteral("firmware %1 KiB").arg(kib),
         {QStringLiteral("firmware"), QStringLiteral("image.hex")},
         {}},
    };
    for (const Command& command : commands) {
        const Run run = runCli(command.words, command.line);
        table.add({command.name, Seconds(run.seconds), Seconds(run.floor),
                   Ratio(run.seconds / run.floor),
                   QString::number((run.seconds - run.wire) * 1000.0 / kDelayMs, 'f', 1),
                   QString::number(run.versionQueries),
                   run.exitCode == 0 ? QStringLiteral("ok")
                                     : QStringLiteral("FAILED (%1)").arg(run.exitCode)});
    }
    table.print();
    Say(QStringLiteral("goals: one at a time within 1.3 x the floor; requests in flight within "
                       "5 round trips; a unit that holds one frame within 1.1 x one at a time; "
                       "one version query per command (two for firmware)"));
    lateReplies(std::max(kib, 8));
    return 0;
}
