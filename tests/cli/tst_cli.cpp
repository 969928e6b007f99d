// quellmar-cli end to end: the program itself, run against the simulated unit
// over loopback TCP and a pty.
#include "platform/SettingsStore.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

constexpr int kRunMs = 60000;

// Runs the program while this process keeps serving the simulated units.
CliRun RunCli(const QStringList& arguments, const QString& workDir = {}) {
    QProcess cli;
    cli.setWorkingDirectory(workDir);
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&cli, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    cli.start(QStringLiteral(QUELLMAR_CLI), arguments);
    QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        return {};
    }
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// Replaces line number (from 0) of a configuration file.
void ChangeLine(const QString& file, int number, const QByteArray& value) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    lines[number] = value + '\r';
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

constexpr int kPinLine = 1;
constexpr int kApnLine = 2;
constexpr int kFone1Line = 16;

} // namespace

class tst_Cli : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    QTemporaryDir dir;

    QStringList reach(const QString& transport) const {
        QStringList words = transport == QLatin1String("tcp")
                                ? QStringList{QStringLiteral("--tcp"),
                                              QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort())}
                                : QStringList{QStringLiteral("--serial"), unit->ptyPath()};
        return words << QStringLiteral("--id") << QStringLiteral("1")
                     << QStringLiteral("--password") << QStringLiteral("8073")
                     << QStringLiteral("--wait") << QStringLiteral("0.2");
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void init() {
        // No firmware transfer of an earlier case is left to resume.
        QSettings(SettingsStore::FilePath(QStringLiteral("Quellmar")), QSettings::IniFormat)
            .remove(QStringLiteral("Firmware"));
        unit = std::make_unique<SimulatorFixture>();
    }
    void cleanup() { unit.reset(); }

    void versionAndMaskedRead_data() { AddTransportRows(); }
    void versionAndMaskedRead() {
        QFETCH(QString, transport);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));

        const CliRun version = RunCli(reach(transport) << QStringLiteral("version"));
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Firmware:  2. 3. 1b 0\n"));

        const CliRun read =
            RunCli(reach(transport) << QStringLiteral("read") << QStringLiteral("--json"));
        QCOMPARE(read.exitCode, 0);
        QVERIFY2(read.out.contains(QStringLiteral("\"Id\": \"1\"")), qPrintable(read.out));
        QVERIFY(read.out.contains(QStringLiteral("\"HwPassword\": \"********\"")));
        QVERIFY(read.out.contains(QStringLiteral("\"PIN\": \"********\"")));
        const QString pin = QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(18)));
        QVERIFY(!pin.isEmpty());
        QVERIFY2(!read.out.contains(pin) && !read.out.contains(QStringLiteral("8073")),
                 qPrintable(read.out));
    }

    // The modem is dialled with the number given, carries the session, and is
    // hung up when the command ends.
    void versionOverADialledModem() {
        QVERIFY2(unit->startPty(), qPrintable(unit->errorString()));
        unit->simulator().setModemMode(true);
        unit->simulator().modem().guardMs = 50;
        const CliRun version =
            RunCli({QStringLiteral("--modem"), unit->ptyPath(), QStringLiteral("--phone"),
                    QStringLiteral("5551234"), QStringLiteral("--id"), QStringLiteral("1"),
                    QStringLiteral("--password"), QStringLiteral("8073"), QStringLiteral("--wait"),
                    QStringLiteral("0.2"), QStringLiteral("version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Firmware:  2. 3. 1b 0\n"));
        QVERIFY(WaitUntil([&] { return !unit->simulator().modemConnected(); }));
        QCOMPARE(unit->simulator().modem().commands(),
                 QByteArrayList({"AT", "ATDT5551234", "+++", "ATH"}));
    }

    // read --out, then write and diff that file back.
    void writeAndDiffAFile() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString k57 = file("unit.k57");
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("read") << QStringLiteral("--out") << k57)
                     .exitCode,
                 0);
        QCOMPARE(QFile::permissions(k57) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());

        const CliRun same = RunCli(reach("tcp") << QStringLiteral("diff") << k57);
        QCOMPARE(same.exitCode, 0);
        // A field the unit does not read back is no difference.
        ChangeLine(k57, kFone1Line, "5511999990000");
        const CliRun unread = RunCli(reach("tcp") << QStringLiteral("diff") << k57);
        QCOMPARE(unread.exitCode, 0);
        QVERIFY2(unread.out.contains(QStringLiteral("Telefone 1: 5511999990000 | não lido")),
                 qPrintable(unread.out));

        ChangeLine(k57, kApnLine, "outra.apn");
        const CliRun changed = RunCli(reach("tcp") << QStringLiteral("diff") << k57);
        QCOMPARE(changed.exitCode, 1);
        const QStringList marked = changed.out.split('\n').filter(QRegularExpression("^\\*"));
        QCOMPARE(marked.size(), 1);
        QVERIFY(marked.first().contains(QStringLiteral("APN (Access Point Name): outra.apn")));

        const CliRun write = RunCli(reach("tcp") << QStringLiteral("write") << k57);
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(sim::UnitState::textOf(unit->unit().parameter(46)), QByteArray("outra.apn"));
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("diff") << k57).exitCode, 0);
    }

    // --verify reads the unit back after a fully acknowledged write: a field
    // the unit acknowledged but did not keep is printed and fails the command.
    void writeVerify_data() {
        QTest::addColumn<bool>("apnIgnored");
        QTest::newRow("all taken") << false;
        QTest::newRow("APN not kept") << true;
    }
    void writeVerify() {
        QFETCH(bool, apnIgnored);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString k57 = file("verify.k57");
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("read") << QStringLiteral("--out") << k57)
                     .exitCode,
                 0);
        ChangeLine(k57, kApnLine, "outra.apn");
        if (apnIgnored)
            unit->faults().ignoredWrites = {46};

        const CliRun write =
            RunCli(reach("tcp") << QStringLiteral("write") << k57 << QStringLiteral("--verify"));

        QCOMPARE(write.exitCode, apnIgnored ? 3 : 0);
        // One line per field not kept: what was sent beside what the unit holds.
        const QString kept =
            QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(46)));
        QCOMPARE(kept,
                 apnIgnored ? QStringLiteral("apn.exemplo.com.br") : QStringLiteral("outra.apn"));
        const QStringList lines = write.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), apnIgnored ? 1 : 0);
        if (apnIgnored)
            QVERIFY2(lines.first().endsWith(
                         QStringLiteral("APN (Access Point Name): outra.apn | ") + kept),
                     qPrintable(write.out));
        QVERIFY2(write.err.contains(apnIgnored
                                        ? QStringLiteral("A unidade não gravou: ")
                                        : QStringLiteral("A unidade confirmou todos os campos")),
                 qPrintable(write.err));
    }

    // The window's service report, logged in: to a file, or to standard output.
    void serviceReport_data() {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("--out") << true;
        QTest::newRow("standard output") << false;
    }
    void serviceReport() {
        QFETCH(bool, toFile);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString html = file("report.html");
        QStringList arguments = reach("tcp") << QStringLiteral("report");
        if (toFile)
            arguments << QStringLiteral("--out") << html;

        const CliRun run = RunCli(arguments);

        QCOMPARE(run.exitCode, 0);
        QString page = run.out;
        if (toFile) {
            QCOMPARE(run.out, QString());
            QFile saved(html);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            page = QString::fromUtf8(saved.readAll());
        }
        QVERIFY2(page.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(page.left(200)));
        QVERIFY2(page.contains(QStringLiteral("Versão do firmware: 2.3.1 Build: 0")),
                 qPrintable(page));
        const QString pin = QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(18)));
        QVERIFY(!pin.isEmpty());
        QVERIFY(!page.contains(QStringLiteral("8073")));
        QVERIFY(!page.contains(pin));
    }

    void checkRuleFailureSendsNothing() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString k57 = file("badpin.k57");
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("read") << QStringLiteral("--out") << k57)
                     .exitCode,
                 0);
        ChangeLine(k57, kPinLine, "12a4");
        const int writesBefore = unit->simulator().receivedCount(18);

        const CliRun write = RunCli(reach("tcp") << QStringLiteral("write") << k57);

        QCOMPARE(write.exitCode, 2);
        QVERIFY2(write.err.contains(QStringLiteral("Campo PIN invalido!")), qPrintable(write.err));
        QCOMPARE(unit->simulator().receivedCount(18), writesBefore);
    }

    void silentUnitExitsThree() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        unit->faults().silent = true;
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("version")).exitCode, 3);
    }

    void firmwareNeedsYes() {
        QVERIFY2(unit->start(QStringLiteral("pty")), qPrintable(unit->errorString()));
        const QString image = file("image.hex");
        QFile hex(image);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(":0408000001020304EA\n:00000001FF\n");
        hex.close();

        const CliRun firmware = RunCli(reach("pty") << QStringLiteral("firmware") << image);

        QCOMPARE(firmware.exitCode, 2);
        QVERIFY2(firmware.err.contains(QStringLiteral("use --yes")), qPrintable(firmware.err));
        QCOMPARE(unit->simulator().receivedCount(3), 0);
        QCOMPARE(unit->simulator().receivedCount(59), 0);
    }

    // After the reset the program waits for the unit, logs in again and prints
    // the versions before and after; a unit that does not come back fails it.
    void firmwarePrintsTheVersionsBeforeAndAfter_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("pty") << "pty" << true;
        QTest::newRow("tcp") << "tcp" << true;
        QTest::newRow("never back") << "pty" << false;
    }
    void firmwarePrintsTheVersionsBeforeAndAfter() {
        QFETCH(QString, transport);
        QFETCH(bool, comesBack);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        unit->unit().resetQuietMs = 500;
        unit->faults().neverRestarts = !comesBack;
        SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                   QStringLiteral("RestartWait"), QStringLiteral("1.5"));
        const QString image = file("image.hex");
        QFile hex(image);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(SmallFirmwareImage());
        hex.close();

        const CliRun run = RunCli(reach(transport) << QStringLiteral("--yes")
                                                   << QStringLiteral("firmware") << image);

        QCOMPARE(run.exitCode, comesBack ? 0 : 3);
        QCOMPARE(run.out, comesBack ? QStringLiteral("Firmware anterior: 2.3.1.0\n"
                                                     "Firmware atual: 2.3.1.1\n")
                                    : QString());
        QCOMPARE(run.err.contains(QStringLiteral("A unidade não respondeu após o reset.")),
                 !comesBack);
        QCOMPARE(unit->simulator().receivedCount(11), 1);
    }

    // --resume goes on from the block remembered for the unit and image; without
    // it, or with nothing remembered, the transfer starts as --start says.
    void firmwareResume_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("firstAddress");
        QTest::newRow("--resume") << QStringList{"--resume"} << "1" << 0x830;
        QTest::newRow("without --resume") << QStringList{} << "1" << 0x800;
        QTest::newRow("--resume, nothing remembered")
            << QStringList{"--resume", "--start", "50"} << QString() << 0x830;
    }
    void firmwareResume() {
        QFETCH(QStringList, options);
        QFETCH(QString, remembered);
        QFETCH(int, firstAddress);
        QVERIFY2(unit->start(QStringLiteral("pty")), qPrintable(unit->errorString()));
        if (!remembered.isEmpty())
            SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                       QStringLiteral("Unit1_Checksum1234"), remembered);
        const QString image = file("image.hex");
        QFile hex(image);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(SmallFirmwareImage());
        hex.close();

        const CliRun run = RunCli(reach("pty") << QStringLiteral("--yes") << options
                                               << QStringLiteral("firmware") << image);

        QCOMPARE(run.exitCode, 0);
        int first = -1;
        for (const sim::Frame& f : unit->simulator().receivedFrames()) {
            if (f.code() == 3) {
                first = quint8(f.payload().at(0)) | quint8(f.payload().at(1)) << 8;
                break;
            }
        }
        QCOMPARE(first, firstAddress);
        QCOMPARE(unit->unit().firmwareMemory.mid(0x830, 16).size(), 16);
        QVERIFY(!SettingsStore::HasSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                           QStringLiteral("Unit1_Checksum1234")));
    }

    // Three units, the second silent, two at a time: the others still run.
    void unitListGoesOnPastAFailure() {
        std::unique_ptr<SimulatorFixture> units[3];
        QString rows = QStringLiteral("id,host,port,password,file\n");
        for (int i = 0; i < 3; ++i) {
            units[i] = std::make_unique<SimulatorFixture>();
            QVERIFY2(units[i]->start(QStringLiteral("tcp")), qPrintable(units[i]->errorString()));
            rows += QStringLiteral("1,127.0.0.1,%1,8073,\n").arg(units[i]->tcpPort());
        }
        units[1]->faults().silent = true;
        const QString list = file("units.csv");
        QFile csv(list);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(rows.toUtf8());
        csv.close();

        const CliRun run =
            RunCli({QStringLiteral("--units"), list, QStringLiteral("--jobs"), QStringLiteral("2"),
                    QStringLiteral("--wait"), QStringLiteral("0.2"), QStringLiteral("version")});

        QCOMPARE(run.exitCode, 3);
        const QStringList lines = run.out.split('\n');
        QCOMPARE(lines.filter(QRegularExpression(" ok$")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("falhou (3)")).size(), 1);
        QVERIFY(lines.filter(QStringLiteral("falhou (3)"))
                    .first()
                    .contains(QString::number(units[1]->tcpPort())));
    }
};

QTEST_MAIN(tst_Cli)
#include "tst_cli.moc"
