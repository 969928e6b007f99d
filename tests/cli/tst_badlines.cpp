// quellmar-cli on the lines technicians really have: a relay that hands a
// reply over in pieces, a reply lost for good, a relay that hangs up, a unit
// that stops answering, a unit whose identifier goes escaped on the wire.
// Every command completes, or fails within its time-outs with its message.
#include "CliRun.h"
#include "platform/Paths.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A fault of the line, as the simulator plays it.
struct LineFault {
    // > 0 splits each reply into pieces of this many bytes; 0, as in every row without pieces,
    // sends whole replies.
    int pieceBytes = 0; // > 0: replies in pieces of this many bytes ...
    int pieceGapMs = 0; // ... this far apart
    // 0 drops no reply; the row "write, one reply lost" sets 5, so only the fifth counted reply
    // vanishes and the command must still succeed.
    int dropReply = 0;  // the Nth reply from the login on is lost
    // Copied into the simulator's closeAfterCommand; -1, the default kept by every row that lists
    // fewer fields, leaves the line open.
    int closeAfter = -1;
    // Copied into silentAfterCommand; -1 keeps the unit answering, while 12 or 63 make it go quiet
    // partway through the session.
    int silentAfter = -1;
    // Besides its own fault, turning this on also makes commandsOnBadLines give the unit a reset
    // quiet time of 3000 ms, so the hang-ups have a restart to fall into.
    bool hangUpWhileRestarting = false;
};

} // namespace

// Needed so QTest::addColumn<LineFault> and QFETCH can carry the fault as a data column.
Q_DECLARE_METATYPE(LineFault)

class tst_BadLines : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    // One folder for the whole object, so image.hex and unit.k57 are simply rewritten by each row
    // that needs them.
    QTemporaryDir dir;

    // Builds the connection arguments: "tcp" reaches the fixture's loopback port, and any other
    // transport uses its pty. Every call adds the id, the password, the reply wait given as text
    // such as "0.2", and --yes so firmware runs without asking.
    QStringList reach(const QString& transport, const QString& id, const QString& wait) const {
        const QStringList line =
            transport == QLatin1String("tcp")
                ? QStringList{QStringLiteral("--tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort())}
                : QStringList{QStringLiteral("--serial"), unit->ptyPath()};
        return line + QStringList{QStringLiteral("--id"),       id,
                                  QStringLiteral("--password"), QStringLiteral("8073"),
                                  QStringLiteral("--wait"),     wait,
                                  QStringLiteral("--yes")};
    }

    // The command's words, with the file it needs made beforehand.
    QStringList commandWords(const QString& command) {
        // A firmware row gets {"firmware", path}, with the small image written fresh into the
        // folder.
        if (command == QLatin1String("firmware")) {
            const QString image = dir.filePath(QStringLiteral("image.hex"));
            QFile file(image);
            // qFatal ends the whole test program, not just this row.
            if (!file.open(QIODevice::WriteOnly) || file.write(SmallFirmwareImage()) < 0)
                qFatal("cannot write the image");
            return {command, image};
        }
        // Catches both "write" and "write --no-backup". The split keeps the extra option, so the
        // words become {"write", "--no-backup", unit.k57}.
        if (command.startsWith(QLatin1String("write"))) {
            // The unit's own set, read while the line is sound.
            const QString k57 = dir.filePath(QStringLiteral("unit.k57"));
            // This runs before commandsOnBadLines installs the row's faults, so it always sees a
            // sound line with a 0.2 s wait.
            const CliRun read =
                RunCli(reach(QStringLiteral("tcp"), QStringLiteral("1"), QStringLiteral("0.2"))
                       << QStringLiteral("read") << QStringLiteral("--out") << k57);
            if (read.exitCode != 0)
                qFatal("cannot read the unit's set");
            // Forgets the frames recorded during this preparatory read, so that only the row's own
            // command is left in the records.
            unit->simulator().clearRecords();
            return command.split(QLatin1Char(' ')) << k57;
        }
        return {command};
    }

private slots:
    // Each row gets a fresh simulator and no left-over resume state from an earlier firmware
    // transfer.
    void init() {
        QDir(Paths::StateFolder() + QStringLiteral("/resume")).removeRecursively();
        unit = std::make_unique<SimulatorFixture>();
    }
    // Destroying the fixture stops the simulated unit before the next row builds its own.
    void cleanup() { unit.reset(); }

    // The rows pair a command with a line fault, the reply wait, the expected exit code, and an
    // optional text that must appear.
    void commandsOnBadLines_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told"); // on standard error or output; empty: nothing asked
        const QString versions = QStringLiteral("Firmware atual: 2.3.1.1");
        // Aggregate initialisation fills only pieceBytes and pieceGapMs: 8-byte pieces every 80
        // ms. The other faults keep their defaults of none.
        const LineFault pieces80{8, 80};
        const LineFault pieces400{8, 400};
        const LineFault pieces2s{8, 2000};
        // Gives six rows: version, write and firmware, each with gaps of 80 ms and of 400 ms. Only
        // firmware rows require the "Firmware atual" line.
        for (const char* command : {"version", "write", "firmware"}) {
            const QString told =
                QLatin1String(command) == QLatin1String("firmware") ? versions : QString();
            QTest::addRow("%s, pieces 80 ms apart", command)
                << command << pieces80 << "0.2" << 0 << told;
            QTest::addRow("%s, pieces 400 ms apart", command)
                << command << pieces400 << "1" << 0 << told;
        }
        QTest::newRow("read, pieces 80 ms apart") << "read" << pieces80 << "0.2" << 0 << QString();
        // With gaps of 2 s and a wait of 0.2 s, the reply cannot finish in time, so exit 3 is
        // expected.
        QTest::newRow("version, pieces 2 s apart: past the time-out")
            << "version" << pieces2s << "0.2" << 3 << QString();
        QTest::newRow("write, one reply lost")
            << "write" << LineFault{0, 0, 5} << "0.2" << 0 << QString();
        QTest::newRow("firmware, one block's reply lost")
            << "firmware" << LineFault{0, 0, 3} << "0.2" << 0 << versions;
        // Exit 0 is expected even though the line is closed after command 12, so the command has
        // to carry on past the close.
        QTest::newRow("version, the relay hangs up after the login")
            << "version" << LineFault{0, 0, 0, 12} << "0.2" << 0 << QString();
        QTest::newRow("firmware, the relay hangs up at the reset")
            << "firmware" << LineFault{0, 0, 0, 11} << "0.2" << 0 << versions;
        // Adds hangUpWhileRestarting, which also sets the 3000 ms reset quiet time, on top of the
        // close after command 11.
        QTest::newRow("firmware, the relay hangs up at every try while the unit restarts")
            << "firmware" << LineFault{0, 0, 0, 11, -1, true} << "0.2" << 0 << versions;
        QTest::newRow("read, the relay hangs up mid-read")
            << "read" << LineFault{0, 0, 0, 63} << "0.2" << 3
            << "Não foi possível ler as configurações!";
        // The unit goes silent after command 63. With a 0.1 s wait, the read fails with exit 3 and
        // lists what it did not change.
        QTest::newRow("read, the unit stops answering mid-read")
            << "read" << LineFault{0, 0, 0, -1, 63} << "0.1" << 3
            << "A unidade parou de responder; não foram alterados:";
        QTest::newRow("version, the unit stops answering after the login")
            << "version" << LineFault{0, 0, 0, -1, 12} << "0.1" << 3
            << "A unidade não respondeu à consulta da versão do firmware.";
        QTest::newRow("write, the unit stops answering before the write's version query")
            << "write --no-backup" << LineFault{0, 0, 0, -1, 9} << "0.1" << 3
            << "Não foi possível gravar todas as configurações. Tente novamente.";
        QTest::newRow("write, the unit stops answering during the backup read")
            << "write" << LineFault{0, 0, 0, -1, 63} << "0.1" << 3
            << "a leitura de segurança antes da gravação falhou: nada foi gravado";
        QTest::newRow("firmware, the unit stops answering at a block")
            << "firmware" << LineFault{0, 0, 0, -1, 3} << "0.1" << 3
            << "Não foi possível gravar firmware. Retentar?";
    }
    void commandsOnBadLines() {
        QFETCH(QString, command);
        QFETCH(LineFault, fault);
        QFETCH(QString, wait);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        // These rows run on TCP only, where the relay faults apply.
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // Called before the faults are set, so the read that a write row needs is not disturbed by
        // them.
        const QStringList words = commandWords(command);
        sim::Faults& f = unit->faults();
        f.burstSize = fault.pieceBytes;
        f.burstGapMs = fault.pieceGapMs;
        f.dropNthReply = fault.dropReply;
        f.closeAfterCommand = fault.closeAfter;
        f.silentAfterCommand = fault.silentAfter;
        f.hangUpWhileRestarting = fault.hangUpWhileRestarting;
        // Zero otherwise, so only the restart rows have a unit that stays quiet after the reset.
        unit->unit().resetQuietMs = fault.hangUpWhileRestarting ? 3000 : 0;

        // The 120 s limit is twice RunCli's default; a run that reaches it returns exit -1 and
        // fails the comparison below.
        const CliRun run =
            RunCli(reach(QStringLiteral("tcp"), QStringLiteral("1"), wait) << words, {}, 120000);

        // On failure, prints the exit code followed by both output streams.
        QVERIFY2(
            run.exitCode == exitCode,
            qPrintable(QStringLiteral("exit %1\n%2%3").arg(run.exitCode).arg(run.out, run.err)));
        // Looks in standard output and standard error together, since the message may appear in
        // either.
        if (!told.isEmpty())
            QVERIFY2((run.out + run.err).contains(told), qPrintable(run.out + run.err));
    }

    // Identifiers 125 to 127 go escaped on the wire; every one reads like any other.
    void readAnyIdentifier_data() {
        // 14 rows: seven identifiers on each of TCP and pty, including 125 to 127 and 32767, the
        // largest value that fits in a quint16 here.
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("id");
        for (const char* transport : {"tcp", "pty"}) {
            for (const int id : {1, 124, 125, 126, 127, 253, 32767})
                QTest::addRow("%s, %d", transport, id) << QString::fromLatin1(transport) << id;
        }
    }
    void readAnyIdentifier() {
        QFETCH(QString, transport);
        QFETCH(int, id);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        // The simulated unit takes on the row's identifier, and the same number is passed to --id.
        unit->unit().identifier = quint16(id);

        const CliRun run = RunCli(reach(transport, QString::number(id), QStringLiteral("0.2"))
                                  << QStringLiteral("read"));

        QVERIFY2(run.exitCode == 0, qPrintable(QString::number(run.exitCode) + run.err));
        // The read must report the identifier it logged in with, for example "Id=126" followed by
        // a newline.
        QVERIFY2(run.out.contains(QStringLiteral("Id=%1\n").arg(id)), qPrintable(run.out));
    }
};

// Generates main(), which runs each slot, and runs init and cleanup around every row.
QTEST_MAIN(tst_BadLines)
#include "tst_badlines.moc"
