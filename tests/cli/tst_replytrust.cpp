// quellmar-cli believes only the unit's own reply: a reply that comes late,
// twice, corrupted, cut or from another unit never becomes a value or a
// success, and the reset reaches the unit once.  Every case ends with the
// unit's own values or an honest failure.
#include "CliRun.h"
#include "platform/Paths.h"
#include "sim/Faults.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Kind = sim::FrameFault::Kind;
using Faults = QList<sim::FrameFault>;
// What the unit must show after the run; an empty text when it does.
using UnitCheck = std::function<QString(SimulatorFixture&)>;

// --wait 0.2 at 9600 bit/s: a reply time-out of 50 ticks of 50 ms (both
// stretched for slow builds).
QString Wait() {
    // The scaled value goes to --wait as seconds; at a scale of 1 it is the text "0.2".
    return QString::number(0.2 * TestTimeScale());
}
// The test's measure of the CLI's reply time-out, 500 ms passed through ScaledMs. The late and
// after delays of the data rows are fractions of it.
int TimeoutMs() {
    return ScaledMs(500);
}

constexpr int kVersion = 9;
constexpr int kMemoryWrite = 3;
constexpr int kReset = 11;
constexpr int kLogin = 12;
constexpr int kRead = 63;

// Builds a fault on the nth frame of the given code, with ms in the fourth field and 0 in the
// last. Only the Foreign row sets that last field, by building its FrameFault directly.
sim::FrameFault fault(Kind kind, int nth, int code, int ms = 0) {
    return sim::FrameFault{kind, nth, code, ms, 0};
}

} // namespace

Q_DECLARE_METATYPE(Faults)
Q_DECLARE_METATYPE(UnitCheck)

class tst_ReplyTrust : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    // Holds the firmware image written for the firmware cases; the folder lives as long as the
    // test object.
    QTemporaryDir dir;

    // The tcp transport gets the simulator's loopback port, and any other value gets the
    // simulator's pty path. Then come id 1, password 8073, the scaled wait and --yes, so the
    // firmware command does not stop to ask.
    QStringList reach(const QString& transport) const {
        const QStringList line =
            transport == QLatin1String("tcp")
                ? QStringList{QStringLiteral("--tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort())}
                : QStringList{QStringLiteral("--serial"), unit->ptyPath()};
        return line + QStringList{QStringLiteral("--id"),       QStringLiteral("1"),
                                  QStringLiteral("--password"), QStringLiteral("8073"),
                                  QStringLiteral("--wait"),     Wait(),
                                  QStringLiteral("--yes")};
    }

    // Writes the small image afresh on each call, truncating what an earlier call left. A failed
    // write stops the whole test binary with qFatal, not just one row.
    QString image() const {
        const QString path = dir.filePath(QStringLiteral("image.hex"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(SmallFirmwareImage()) < 0)
            qFatal("cannot write the image");
        return path;
    }

private slots:
    // Runs before every data row. It clears the resume folder under the state folder so nothing a
    // previous row left there is picked up, then builds a fresh simulator fixture.
    void init() {
        QDir(Paths::StateFolder() + QStringLiteral("/resume")).removeRecursively();
        unit = std::make_unique<SimulatorFixture>();
    }
    // Destroys the simulator after each row, so faults and received frames never carry over.
    void cleanup() { unit.reset(); }

    void onlyTheUnitsOwnReplyCounts_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("untold");
        QTest::addColumn<UnitCheck>("check");
        const UnitCheck nothing = [](SimulatorFixture&) { return QString(); };
        // Each memory write's block number comes from its first two payload bytes, low byte first:
        // bytes 0x30 and 0x08 give 0x830. Exactly two writes of that block pass; any other count
        // is reported.
        const UnitCheck wholeImage = [](SimulatorFixture& u) {
            // Block 830 was not heard the first time: it went out again.
            QList<int> heard;
            for (const sim::Frame& f : u.simulator().receivedFrames())
                if (f.code() == kMemoryWrite)
                    heard << (quint8(f.payload().at(0)) | quint8(f.payload().at(1)) << 8);
            return heard.count(0x830) == 2
                       ? QString()
                       : QStringLiteral("block 830 went out %1 times").arg(heard.count(0x830));
        };
        // A lost reset acknowledgment must not lead to a second reset: only exactly one received
        // reset passes.
        const UnitCheck oneReset = [](SimulatorFixture& u) {
            const int resets = u.simulator().receivedCount(kReset);
            return resets == 1 ? QString() : QStringLiteral("%1 resets").arg(resets);
        };
        const QString newVersion = QStringLiteral("Firmware atual: 2.3.1.1");
        // With TimeoutMs at 500, late is 650 ms, past the wait, so the first reply arrives after a
        // retry went out. After is 100 ms, the delay put on the second frame of that code.
        const int late = TimeoutMs() * 13 / 10; // then the retry's reply, a little after
        const int after = TimeoutMs() / 5;
        // One case, added below once per transport. Untold is text that must not appear, and that
        // check is skipped when it is empty.
        struct Row {
            const char* name;
            const char* command;
            const char* firmware;
            Faults faults;
            int exitCode;
            QString told;
            QString untold;
            UnitCheck check;
        };
        // Each row gives command, starting firmware, faults, exit code, text to find, text to
        // refuse and unit check. The Foreign row uses three copies of one login fault and expects
        // exit 3.
        const QList<Row> rows = {
            {"signal, the version's reply twice",
             "signal",
             "2.3.1.0",
             {fault(Kind::Duplicate, 1, kVersion, 30)},
             0,
             "Sinal: 17dB - 54 %",
             "Sinal: 2dB",
             nothing},
            {"signal, the version's reply late",
             "signal",
             "2.3.1.0",
             {fault(Kind::Late, 1, kVersion, late), fault(Kind::Late, 2, kVersion, after)},
             0,
             "Sinal: 17dB - 54 %",
             "Sinal: 2dB",
             nothing},
            {"firmware, a late block acknowledgment and the next block lost",
             "firmware",
             "2.3.1.0",
             {fault(Kind::Late, 1, kMemoryWrite, late), fault(Kind::Late, 2, kMemoryWrite, after),
              fault(Kind::Unheard, 3, kMemoryWrite)},
             0,
             newVersion,
             QString(),
             wholeImage},
            {"read, a memory part's reply late",
             "read",
             "2.2.8.2",
             {fault(Kind::Late, 1, kRead, late), fault(Kind::Late, 2, kRead, after)},
             0,
             "5000",
             "1024",
             nothing},
            {"read, a parameter reply corrupted",
             "read",
             "2.3.1.0",
             {fault(Kind::Corrupt, 7, kRead)},
             0,
             "5000",
             "5001",
             nothing},
            {"version, replies from another unit", "version", "2.3.1.0",
             Faults(3, sim::FrameFault{Kind::Foreign, 1, kLogin, 0, 8}), 3,
             "nenhuma resposta inteira da unidade 1", "Firmware:", nothing},
            {"firmware, the reset's acknowledgment lost",
             "firmware",
             "2.3.1.0",
             {fault(Kind::Dropped, 1, kReset)},
             0,
             newVersion,
             QString(),
             oneReset},
        };
        // Each row becomes two test rows, tcp and pty. The transport rides in the command column
        // after a space and is split off in the test.
        for (const Row& row : rows) {
            for (const char* transport : {"tcp", "pty"}) {
                QTest::addRow("%s, %s", row.name, transport)
                    << QStringLiteral("%1 %2").arg(row.command, transport)
                    << QString::fromLatin1(row.firmware) << row.faults << row.exitCode << row.told
                    << row.untold << row.check;
            }
        }
    }
    void onlyTheUnitsOwnReplyCounts() {
        QFETCH(QString, command);
        QFETCH(QString, firmware);
        QFETCH(Faults, faults);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QFETCH(QString, untold);
        QFETCH(UnitCheck, check);
        // Section 1 after the space is the transport and section 0 the command, so "read pty"
        // gives pty and read.
        const QString transport = command.section(QLatin1Char(' '), 1);
        command = command.section(QLatin1Char(' '), 0, 0);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        QStringList words{command};
        // The firmware command takes the image path; read is asked for --json output.
        if (command == QLatin1String("firmware"))
            words << image();
        if (command == QLatin1String("read"))
            words << QStringLiteral("--json");
        // Faults are set only once the simulator is started and its firmware set, right before the
        // CLI runs.
        unit->faults().frameFaults = faults;

        const CliRun run = RunCli(reach(transport) << words, {}, 120000);

        // Expected and refused texts are searched in stdout and stderr together, so it does not
        // matter which stream a message uses.
        const QString all = run.out + run.err;
        QVERIFY2(run.exitCode == exitCode,
                 qPrintable(QStringLiteral("exit %1\n%2").arg(run.exitCode).arg(all)));
        QVERIFY2(all.contains(told), qPrintable(all));
        if (!untold.isEmpty())
            QVERIFY2(!all.contains(untold), qPrintable(all));
        // The unit check runs last, on the frames the simulator kept. Any text it returns fails
        // the row, with the CLI's output attached.
        const QString wrong = check(*unit);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QLatin1Char('\n') + all));
    }

    // The relay hangs up after the reset reached the unit, before its
    // acknowledgment: the line opened afresh does not send it again.
    void resetIsNotSentAgainOnAReopenedLine() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // With the acknowledgment dropped and the line closed after the reset, the CLI meets the
        // reset unanswered on a line it must reopen.
        unit->faults().frameFaults = {fault(Kind::Dropped, 1, kReset)};
        unit->faults().closeAfterCommand = kReset;

        const CliRun run = RunCli(
            reach(QStringLiteral("tcp")) << QStringLiteral("firmware") << image(), {}, 120000);

        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Firmware atual: 2.3.1.1")), qPrintable(run.out));
        // A second reset from the reopened line would make this count two.
        QCOMPARE(unit->simulator().receivedCount(kReset), 1);
    }
};

QTEST_MAIN(tst_ReplyTrust)
#include "tst_replytrust.moc"
