// quellmar-cli end to end: the program itself, run against the simulated unit
// over loopback TCP and a pty.
#include "CliRun.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "sim/UnitState.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces line number (from 0) of a configuration file.
void ChangeLine(const QString& file, int number, const QByteArray& value) {
    // Works on the raw bytes: it splits only on '\n', so on a CRLF file each line keeps its '\r'.
    // That is why the new value gets '\r' appended.
    QFile f(file);
    // QVERIFY inside a void helper records the failure and returns from the helper only; the
    // calling test carries on.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // For example, ChangeLine(k57, 2, "outra.apn") makes the third line "outra.apn\r", and every
    // other line is left as it was.
    lines[number] = value + '\r';
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

// Consecutive byte values starting at from: counting(0, 5) gives 00 01 02 03 04. The tests compare
// unit memory against this.
QByteArray counting(int from, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(from + i));
    return out;
}

// The first two payload bytes, low byte first: a payload starting 90 08 gives 0x0890. The shift
// binds tighter than the OR.
quint16 addressOf(const sim::Frame& f) {
    return quint16(quint8(f.payload().at(0)) | quint8(f.payload().at(1)) << 8);
}

// The address of the first memory write the unit received; -1 for none.
int firstBlockAddress(SimulatorFixture& unit) {
    // Frames are checked in the order they were received, so the first code-3 frame wins.
    for (const sim::Frame& f : unit.simulator().receivedFrames()) {
        if (f.code() == 3)
            return addressOf(f);
    }
    return -1;
}

// Line indices, counted from 0, into the configuration file written by read --out: PIN, APN and
// Telefone 1.
constexpr int kPinLine = 1;
constexpr int kApnLine = 2;
constexpr int kFone1Line = 16;

} // namespace

class tst_Cli : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    // Shared by every case of the object, so names such as image.hex and fifo are reused from one
    // case to the next.
    QTemporaryDir dir;

    // Unit 1 with the password the simulator accepts, and the reply wait given in seconds as text.
    static QStringList unitWords(const QString& wait) {
        return {QStringLiteral("--id"), QStringLiteral("1"),      QStringLiteral("--password"),
                QStringLiteral("8073"), QStringLiteral("--wait"), wait};
    }
    // TCP reaches the fixture's own port through reachPort; a pty uses its device path. Both use a
    // 0.2 s wait.
    QStringList reach(const QString& transport) const {
        if (transport == QLatin1String("tcp"))
            return reachPort(unit->tcpPort());
        return QStringList{QStringLiteral("--serial"), unit->ptyPath()}
               << unitWords(QStringLiteral("0.2"));
    }
    // Takes any port, so the tests can also aim at a second fixture or at a port where nothing
    // listens.
    static QStringList reachPort(quint16 port, const QString& wait = QStringLiteral("0.2")) {
        return QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)}
               << unitWords(wait);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Truncates any earlier file of that name. Failing to write ends the whole test program.
    QString writeFile(const char* name, const QByteArray& content) const {
        const QString path = file(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) < 0)
            qFatal("cannot write %s", name);
        return path;
    }

private slots:
    void init() {
        // No firmware transfer of an earlier case is left to resume.
        QDir(Paths::StateFolder() + QStringLiteral("/resume")).removeRecursively();
        // Drops the Firmware group, including the RestartWait that
        // firmwarePrintsTheVersionsBeforeAndAfter saves, so it does not slow or alter later cases.
        QSettings(SettingsStore::FilePath(QStringLiteral("Quellmar")), QSettings::IniFormat)
            .remove(QStringLiteral("Firmware"));
        // A new simulator for each case, destroyed again in cleanup.
        unit = std::make_unique<SimulatorFixture>();
    }
    void cleanup() { unit.reset(); }

    // The rows supply the transport column that the test fetches.
    void versionAndMaskedRead_data() { AddTransportRows(); }
    void versionAndMaskedRead() {
        QFETCH(QString, transport);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));

        const CliRun version = RunCli(reach(transport) << QStringLiteral("version"));
        QCOMPARE(version.exitCode, 0);
        // The version is printed in the unit's spaced form, unlike the dotted form used by
        // firmware.
        QCOMPARE(version.out, QStringLiteral("Firmware:  2. 3. 1b 0\n"));

        const CliRun read =
            RunCli(reach(transport) << QStringLiteral("read") << QStringLiteral("--json"));
        QCOMPARE(read.exitCode, 0);
        QVERIFY2(read.out.contains(QStringLiteral("\"Id\": \"1\"")), qPrintable(read.out));
        QVERIFY(read.out.contains(QStringLiteral("\"HwPassword\": \"********\"")));
        QVERIFY(read.out.contains(QStringLiteral("\"PIN\": \"********\"")));
        // The PIN is taken from what the simulator holds in parameter 18.
        const QString pin = QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(18)));
        // An empty PIN would be contained in any text, which would make the absence check below
        // fail for no reason.
        QVERIFY(!pin.isEmpty());
        QVERIFY2(!read.out.contains(pin) && !read.out.contains(QStringLiteral("8073")),
                 qPrintable(read.out));

        // The status report is the result: on standard output only.
        const CliRun status =
            RunCli(reach(transport) << QStringLiteral("--quiet") << QStringLiteral("status"));
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.out.startsWith(QStringLiteral("Status do equipamento:")),
                 qPrintable(status.out));
        QCOMPARE(status.err, QString());
    }

    // The modem is dialled with the number given, carries the session, and is
    // hung up when the command ends.
    void versionOverADialledModem() {
        // A modem session needs the pty: the modem is opened as a serial device.
        QVERIFY2(unit->startPty(), qPrintable(unit->errorString()));
        unit->simulator().setModemMode(true);
        // A short guard time keeps the escape sequence quick in the test.
        unit->simulator().modem().guardMs = 50;
        const CliRun version =
            RunCli({QStringLiteral("--modem"), unit->ptyPath(), QStringLiteral("--phone"),
                    QStringLiteral("5551234"), QStringLiteral("--id"), QStringLiteral("1"),
                    QStringLiteral("--password"), QStringLiteral("8073"), QStringLiteral("--wait"),
                    QStringLiteral("0.2"), QStringLiteral("version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Firmware:  2. 3. 1b 0\n"));
        // Waits until the simulator reports the modem disconnected before the command list is
        // compared.
        QVERIFY(WaitUntil([&] { return !unit->simulator().modemConnected(); }));
        // Checks the exact order: attention, tone dial with the given number, escape to command
        // mode, hang up.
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
        // The saved file holds secrets, so it must carry no read permission for group or others.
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

        // A changed APN is a real difference: diff exits 1, and exactly one line is marked with a
        // leading '*'.
        ChangeLine(k57, kApnLine, "outra.apn");
        const CliRun changed = RunCli(reach("tcp") << QStringLiteral("diff") << k57);
        QCOMPARE(changed.exitCode, 1);
        const QStringList marked = changed.out.split('\n').filter(QRegularExpression("^\\*"));
        QCOMPARE(marked.size(), 1);
        QVERIFY(marked.first().contains(QStringLiteral("APN (Access Point Name): outra.apn")));

        // After the write, parameter 46 holds the new APN, and the same file no longer differs
        // from the unit.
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

        // A field that was not kept makes the write exit 3; otherwise it exits 0.
        QCOMPARE(write.exitCode, apnIgnored ? 3 : 0);
        // One line per field not kept: what was sent beside what the unit holds.
        const QString kept =
            QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(46)));
        // "apn.exemplo.com.br" is the value the simulator starts with, so seeing it means the
        // write was ignored.
        QCOMPARE(kept,
                 apnIgnored ? QStringLiteral("apn.exemplo.com.br") : QStringLiteral("outra.apn"));
        // SkipEmptyParts keeps the trailing newline from counting as a line.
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
        // The report file name; it is only passed to the program in the --out row.
        const QString html = file("report.html");
        QStringList arguments = reach("tcp") << QStringLiteral("report");
        if (toFile)
            arguments << QStringLiteral("--out") << html;

        const CliRun run = RunCli(arguments);

        QCOMPARE(run.exitCode, 0);
        QString page = run.out;
        if (toFile) {
            // With --out, the page goes to the file and nothing goes to standard output.
            QCOMPARE(run.out, QString());
            QFile saved(html);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            page = QString::fromUtf8(saved.readAll());
        }
        QVERIFY2(page.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(page.left(200)));
        // Here the report shows the version in dotted form with its build number.
        QVERIFY2(page.contains(QStringLiteral("Versão do firmware: 2.3.1 Build: 0")),
                 qPrintable(page));
        const QString pin = QString::fromLatin1(sim::UnitState::textOf(unit->unit().parameter(18)));
        QVERIFY(!pin.isEmpty());
        // Neither the unit password nor the PIN may appear anywhere in the page.
        QVERIFY(!page.contains(QStringLiteral("8073")));
        QVERIFY(!page.contains(pin));
    }

    void checkRuleFailureSendsNothing() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString k57 = file("badpin.k57");
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("read") << QStringLiteral("--out") << k57)
                     .exitCode,
                 0);
        // "12a4" breaks the PIN rule, so the write must be refused before anything is sent.
        ChangeLine(k57, kPinLine, "12a4");
        // Counts the code-18 frames so far, including those from the read just made. The count
        // must be unchanged after the refused write.
        const int writesBefore = unit->simulator().receivedCount(18);

        const CliRun write = RunCli(reach("tcp") << QStringLiteral("write") << k57);

        // Exit 2 for a refusal of the input, unlike exit 3 for a failure at the unit.
        QCOMPARE(write.exitCode, 2);
        QVERIFY2(write.err.contains(QStringLiteral("Campo PIN invalido!")), qPrintable(write.err));
        QCOMPARE(unit->simulator().receivedCount(18), writesBefore);
    }

    void silentUnitExitsThree() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // The unit answers nothing, so the login gets no reply.
        unit->faults().silent = true;
        QCOMPARE(RunCli(reach("tcp") << QStringLiteral("version")).exitCode, 3);
    }

    void firmwareNeedsYes() {
        QVERIFY2(unit->start(QStringLiteral("pty")), qPrintable(unit->errorString()));
        // The image is valid; the only thing missing is --yes.
        const QString image = writeFile("image.hex", SmallFirmwareImage());

        const CliRun firmware = RunCli(reach("pty") << QStringLiteral("firmware") << image);

        QCOMPARE(firmware.exitCode, 2);
        // The frame list is empty, not merely free of firmware frames.
        QVERIFY2(firmware.err.contains(QStringLiteral("use --yes")), qPrintable(firmware.err));
        // Known before the unit is reached: nothing goes out.
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // After the reset the program waits for the unit, logs in again and prints
    // the versions before and after; a unit that does not come back fails it.
    void firmwarePrintsTheVersionsBeforeAndAfter_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("pty") << "pty" << true;
        QTest::newRow("tcp") << "tcp" << true;
        // Uses the pty with a unit that never restarts after the reset.
        QTest::newRow("never back") << "pty" << false;
    }
    void firmwarePrintsTheVersionsBeforeAndAfter() {
        QFETCH(QString, transport);
        QFETCH(bool, comesBack);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        // The unit stays quiet for 500 ms after its reset before answering again.
        unit->unit().resetQuietMs = 500;
        unit->faults().neverRestarts = !comesBack;
        // Stored in the settings that the program reads. A 1.5 s restart wait is long enough for
        // the 500 ms restart, and init removes it again.
        SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                   QStringLiteral("RestartWait"), QStringLiteral("1.5"));
        const QString image = writeFile("image.hex", SmallFirmwareImage());

        const CliRun run = RunCli(reach(transport) << QStringLiteral("--yes")
                                                   << QStringLiteral("firmware") << image);

        // A unit that never comes back prints no versions and exits 3.
        QCOMPARE(run.exitCode, comesBack ? 0 : 3);
        QCOMPARE(run.out, comesBack ? QStringLiteral("Firmware anterior: 2.3.1.0\n"
                                                     "Firmware atual: 2.3.1.1\n")
                                    : QString());
        QCOMPARE(run.err.contains(QStringLiteral("A unidade não respondeu após o reset.")),
                 !comesBack);
        // Exactly one code-11 frame is expected in every row, whether or not the unit comes back.
        QCOMPARE(unit->simulator().receivedCount(11), 1);
    }

    // A damaged image is refused before the unit is reached; the sound forms
    // land in the unit's memory byte for byte.
    void firmwareChecksTheImageFirst_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("refusal"); // empty: sent
        const QString invalid = QStringLiteral("Arquivo de firmware inválido: ");
        QTest::newRow("addressed") << SmallFirmwareImage() << QString();
        // A plain image with no addresses: bytes 00 to 04 are expected at 0x800, five of them.
        QTest::newRow("plain, checksum line first")
            << QByteArray(":C1234\r\n00 01 02\r\n03 04\r\n:A0804\r\n") << QString();
        // In "000810 ZZ 03", the bad pair starts at the eighth character of the second line, hence
        // "linha 2, coluna 8".
        QTest::newRow("a bad digit, addressed")
            << QByteArray("000800 00 01\r\n000810 ZZ 03\r\n:A0803\r\n:C1\r\n")
            << invalid + "linha 2, coluna 8: \"ZZ\" não é um byte hexadecimal.";
        // In "00 4G 02", "4G" starts at column 4.
        QTest::newRow("a bad digit, plain") << QByteArray("00 4G 02\r\n:A0802\r\n:C1\r\n")
                                            << invalid + "linha 1, coluna 4: \"4G\" não é um "
                                                         "byte hexadecimal.";
        // In "0203", the third character is a '0' where a space between two bytes was expected.
        QTest::newRow("a misplaced separator")
            << QByteArray("00 01\r\n0203\r\n:A0803\r\n:C1\r\n")
            << invalid + "linha 2, coluna 3: \"0\" onde deveria haver um espaço entre dois bytes.";
        QTest::newRow("no data line") << QByteArray(":A0803\r\n:C1\r\n")
                                      << invalid + "nenhuma linha de dados antes da linha de fim "
                                                   "(:A).";
        QTest::newRow("no checksum line")
            << QByteArray("00 01\r\n:A0801\r\n") << invalid + "falta a linha de checksum (:C).";
        const QString noChecksum =
            invalid + "a linha de checksum (:C) não tem o valor em hexadecimal de até 8 dígitos.";
        QTest::newRow("no digit after the checksum marker")
            << QByteArray("00 01\r\n:A0801\r\n:C\r\n") << noChecksum;
        // Nine hex digits do not fit in the eight that a 32-bit checksum allows.
        QTest::newRow("a checksum beyond 32 bits")
            << QByteArray("00 01\r\n:A0801\r\n:C123456789\r\n") << noChecksum;
        // An empty image stands for a path that is never written, so the file does not exist.
        QTest::newRow("no such file") << QByteArray() << QStringLiteral("não existe");
    }
    void firmwareChecksTheImageFirst() {
        QFETCH(QByteArray, image);
        QFETCH(QString, refusal);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString path = image.isEmpty() ? file("none.hex") : writeFile("image.hex", image);

        const CliRun run =
            RunCli(reach("tcp") << QStringLiteral("--yes") << QStringLiteral("firmware") << path);

        if (!refusal.isEmpty()) {
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
            // Gives any frame that did go out time to reach the simulator before the check that
            // none arrived.
            QTest::qWait(50);
            QVERIFY(unit->simulator().receivedFrames().isEmpty());
            return;
        }
        QCOMPARE(run.exitCode, 0);
        const QByteArray memory = unit->unit().firmwareMemory;
        // The addressed image starts at 000800. It must land as 64 bytes 00 to 3F at 0x800, while
        // the plain one is the 5 bytes 00 to 04.
        const bool addressed = image.startsWith("000800");
        QCOMPARE(memory.mid(0x800, addressed ? 64 : 5),
                 addressed ? counting(0, 64) : counting(0, 5));
    }

    // --resume goes on from the first block the unit did not acknowledge only
    // for the same unit on the same line with the same image; otherwise it
    // sends the whole image and says so.  Either way the unit ends with the
    // image.  Without --resume, --start decides.
    void firmwareResume_data() {
        QTest::addColumn<QString>("second");      // the unit of the second run: "same", "other"
        QTest::addColumn<int>("secondFirst");     // the first byte of the second image
        QTest::addColumn<QStringList>("options"); // of the second run
        QTest::addColumn<int>("firstAddress");    // its first block
        const QStringList resume{QStringLiteral("--resume")};
        // Four 48-byte blocks start at 0x800, 0x830, 0x860 and 0x890. The first run went silent at
        // 0x890, so a true resume starts there.
        QTest::newRow("the same transfer") << "same" << 0 << resume << 0x890;
        // The other fixture also has id 1, yet the resume must be refused and the whole image sent
        // from 0x800.
        QTest::newRow("another unit with the same id") << "other" << 0 << resume << 0x800;
        // The second image starts its counting at 1, not 0, so the resume must be refused and the
        // whole image sent.
        QTest::newRow("another image with the same checksum") << "same" << 1 << resume << 0x800;
        QTest::newRow("without --resume: --start")
            << "same" << 0 << QStringList{QStringLiteral("--start"), QStringLiteral("50")} << 0x860;
    }
    void firmwareResume() {
        QFETCH(QString, second);
        QFETCH(int, secondFirst);
        QFETCH(QStringList, options);
        QFETCH(int, firstAddress);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // A second simulated unit on its own port, used only by the "other" row.
        SimulatorFixture other;
        QVERIFY2(other.start(QStringLiteral("tcp")), qPrintable(other.errorString()));
        { // The first run: the unit stops answering at the fourth block.
            // A receiver object that exists only inside this block. Destroying it disconnects the
            // lambda, so the second run is not silenced.
            QObject armed;
            connect(&unit->simulator(), &sim::Simulator::frameReceived, &armed,
                    [this](const sim::Frame& f) {
                        // On the first memory write for 0x890, the unit falls silent, so that
                        // block is never acknowledged and the first run exits 3.
                        if (f.code() == 3 && addressOf(f) == 0x890)
                            unit->faults().silent = true;
                    });
            const QString first = writeFile("first.hex", FourBlockImage("AAAA"));
            QCOMPARE(RunCli(reach("tcp")
                            << QStringLiteral("--yes") << QStringLiteral("firmware") << first)
                         .exitCode,
                     3);
        }
        // Clearing the records lets firstBlockAddress see only the frames of the second run.
        unit->faults().silent = false;
        unit->simulator().clearRecords();

        SimulatorFixture& target = second == QLatin1String("same") ? *unit : other;
        const QString image = writeFile("second.hex", FourBlockImage("AAAA", secondFirst));
        const CliRun run =
            RunCli(reachPort(target.tcpPort())
                   << QStringLiteral("--yes") << options << QStringLiteral("firmware") << image);

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(firstBlockAddress(target), firstAddress);
        // The "sending from the first block" notice must appear only when --resume was asked for
        // and refused, which shows up as a start at 0x800.
        QCOMPARE(run.err.contains(QStringLiteral("enviando desde o primeiro bloco")),
                 options == QStringList{QStringLiteral("--resume")} && firstAddress == 0x800);
        if (options.contains(QStringLiteral("--start")))
            return; // the skipped blocks were never sent to this unit
        // The 192 bytes at 0x800 must count up from the second image's first byte. This covers
        // blocks from the first run as well as resent ones.
        QCOMPARE(target.unit().firmwareMemory.mid(0x800, 192), counting(secondFirst, 192));
    }

    // A unit that comes back with the version it had fails the update,
    // unless the same version was meant.
    void firmwareSameVersion_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unchanged") << QStringList{} << 3;
        QTest::newRow("unchanged on purpose") << QStringList{"--same-version-ok"} << 0;
    }
    void firmwareSameVersion() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // The unit comes back from the reset with the very version it had before.
        unit->unit().nextFirmware = unit->unit().firmware;
        const QString image = writeFile("image.hex", SmallFirmwareImage());

        const CliRun run = RunCli(reach("tcp") << QStringLiteral("--yes") << options
                                               << QStringLiteral("firmware") << image);

        QCOMPARE(run.exitCode, exitCode);
        // Both rows print the same versions and the notice; only the exit code differs.
        QCOMPARE(run.out, QStringLiteral("Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.0\n"
                                         "A versão do firmware não mudou.\n"));
    }

    // After the reset the unit is tried every half second or so, not once per
    // reply wait with its retries: a unit restarting for two seconds misses
    // several tries before it answers one (with the reply wait of 2.5 s it
    // would miss one).
    void firmwareTriesTheRestartedUnitOften() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // The unit stays quiet for 2 s after its reset. The reply wait is 1 s.
        unit->unit().resetQuietMs = 2000;
        const QString image = writeFile("image.hex", SmallFirmwareImage());

        const CliRun run =
            RunCli(reachPort(unit->tcpPort(), QStringLiteral("1"))
                   << QStringLiteral("--yes") << QStringLiteral("firmware") << image);

        QCOMPARE(run.exitCode, 0);
        // At least two tries went unanswered during the restart, so the unit was tried more often
        // than once per reply wait.
        QVERIFY2(unit->simulator().unheardCount() >= 2,
                 qPrintable(QString::number(unit->simulator().unheardCount())));
    }

    // --out never replaces a device or a pipe (nor sends a file of secrets
    // into one): refused before the unit is reached, the node left as it was.
    void outputThatIsNoFileIsRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target"); // "fifo": a pipe made in the test folder
        QTest::newRow("read to a device") << "read"
                                          << "/dev/null";
        QTest::newRow("report to a pipe") << "report"
                                          << "fifo";
        QTest::newRow("read to a link to a pipe") << "read"
                                                  << "link";
    }
    void outputThatIsNoFileIsRefused() {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        const QString fifo = file("fifo");
        // EEXIST is accepted because the folder, and so the pipe, is kept across rows.
        QVERIFY(::mkfifo(qPrintable(fifo), 0600) == 0 || errno == EEXIST);
        if (target == QLatin1String("link")) {
            // Any earlier link is removed, since QFile::link does not replace an existing file.
            QFile::remove(file("link"));
            QVERIFY(QFile::link(fifo, file("link")));
        }
        // "/dev/null" is used as it is; "fifo" and "link" become paths in the test folder.
        const QString path =
            target.startsWith(QLatin1Char('/')) ? target : file(qPrintable(target));
        const CliRun run =
            RunCli(reach(QStringLiteral("tcp")) << command << QStringLiteral("--out") << path);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("não é um arquivo comum")), qPrintable(run.err));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
        // The pipe must still be a pipe, and /dev/null still a character device. Neither was
        // replaced.
        struct stat node {};
        QVERIFY(::stat(qPrintable(fifo), &node) == 0 && S_ISFIFO(node.st_mode));
        QVERIFY(::stat("/dev/null", &node) == 0 && S_ISCHR(node.st_mode));
    }

    // A device given as an input file never ends (/dev/zero): refused at once.
    void inputThatIsADeviceIsRefused_data() {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("firmware image") << QStringList{"--yes", "firmware", "/dev/zero"};
        QTest::newRow("configuration file") << QStringList{"write", "/dev/zero"};
        QTest::newRow("diff file") << QStringList{"diff", "/dev/zero"};
    }
    void inputThatIsADeviceIsRefused() {
        QFETCH(QStringList, words);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // A 10 s limit: reading /dev/zero to its end would never finish, and a run cut off by the
        // limit gives exit -1 and fails.
        const CliRun run = RunCli(reach(QStringLiteral("tcp")) << words, {}, 10000);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("/dev/zero não é um arquivo de")) &&
                     run.err.contains(QStringLiteral("é um dispositivo ou um soquete")),
                 qPrintable(run.err));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }
    void unitListThatIsADeviceIsRefused() {
        // No simulator is started: the unit list is refused before any unit could be reached.
        const CliRun run = RunCli(
            {QStringLiteral("--units"), QStringLiteral("/dev/zero"), QStringLiteral("version")}, {},
            10000);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--units: /dev/zero não é um arquivo de "
                                                 "unidades")),
                 qPrintable(run.err));
    }

    // A result that cannot be written is no result: exit 4, not 0.
    void standardOutputThatCannotBeWritten() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        QProcess cli;
        // Every write to /dev/full fails with no space left, so the program's result cannot reach
        // standard output.
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        QEventLoop loop;
        QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
        cli.start(QStringLiteral(QUELLMAR_CLI), reach(QStringLiteral("tcp"))
                                                    << QStringLiteral("version"));
        // A 30 s limit; a process still running then fails the state check below.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(cli.state(), QProcess::NotRunning);
        QCOMPARE(cli.exitCode(), 4);
        QVERIFY(cli.readAllStandardError().contains("a saída padrão não pôde ser gravada"));
    }

    // The password is checked before the unit is reached; a password file's
    // surrounding blanks are not the password's.
    void passwordIsDigits_data() {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        const QString digits = QStringLiteral("A senha deve ter só dígitos.");
        QTest::newRow("letters") << QStringList{"--password", "80a3"} << 2 << digits;
        // Full-width digits are not accepted as digits.
        QTest::newRow("full-width digits")
            << QStringList{"--password", QStringLiteral("\uFF18\uFF10\uFF17\uFF13")} << 2 << digits;
        // Arabic-Indic digits are refused the same way.
        QTest::newRow("Arabic-Indic digits")
            << QStringList{"--password", QStringLiteral("\u0668\u0660\u0667\u0663")} << 2 << digits;
        // 100000 digits exceed the 32767 allowed, and the message gives that limit.
        QTest::newRow("more digits than a frame carries")
            << QStringList{"--password", QString(100000, QLatin1Char('1'))} << 2
            << QStringLiteral("A senha passa de 32767 dígitos.");
        // The file holds " 8073 \r\n"; once the blanks are stripped, the login must succeed with
        // exit 0.
        QTest::newRow("a file with blanks around the digits")
            << QStringList{"--password-file"} << 0 << QString();
    }
    void passwordIsDigits() {
        QFETCH(QStringList, source);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // Adds the path of the password file written just here.
        if (source == QStringList{"--password-file"})
            source << writeFile("password.txt", " 8073 \r\n");
        const CliRun run = RunCli(QStringList{QStringLiteral("--tcp"),
                                              QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort()),
                                              QStringLiteral("--id"), QStringLiteral("1")}
                                  << source << QStringLiteral("version"));
        QCOMPARE(run.exitCode, exitCode);
        // Only the refused rows check the message, and check that no frame reached the unit.
        if (exitCode == 2) {
            QVERIFY2(run.err.contains(told), qPrintable(run.err));
            QTest::qWait(50);
            QVERIFY(unit->simulator().receivedFrames().isEmpty());
        }
    }

    // Ctrl-C and SIGTERM end a running command cleanly, with the exit codes
    // shells expect.
    void signalsEndWithTheShellsCodes_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // These are 128 plus the signal number: SIGINT is 2, giving 130; SIGHUP is 1, giving 129;
        // SIGTERM is 15, giving 143.
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }
    void signalsEndWithTheShellsCodes() {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // The unit is silent and the wait is 100 s, so the command is certainly still running when
        // the signal arrives.
        unit->faults().silent = true;
        QProcess cli;
        cli.start(QStringLiteral(QUELLMAR_CLI), reachPort(unit->tcpPort(), QStringLiteral("100"))
                                                    << QStringLiteral("version"));
        QVERIFY(cli.waitForStarted());
        // The signal is sent only once a code-12 frame has reached the unit.
        QVERIFY(WaitUntil([&] { return unit->simulator().receivedCount(12) > 0; }, 20000));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 20000));
        // A normal exit with the code shows the program handled the signal itself instead of dying
        // from it.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), exitCode);
        const QByteArray err = cli.readAllStandardError();
        QVERIFY(err.contains("quellmar-cli: interrompido"));
        // A stopped login is no guess at a wrong password or a silent unit.
        QVERIFY2(!err.contains("nenhuma resposta"), err.constData());
    }

    // A read prints the shown texts; where the unit holds more, it says so.
    void readSaysWhereItShowsLess() {
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        // Parameter 47 holds a text that the read shows only in part, so a note is expected on
        // standard error.
        unit->unit().parameters[47] = "tech user";
        const CliRun run = RunCli(reachPort(unit->tcpPort())
                                  << QStringLiteral("--quiet") << QStringLiteral("read"));
        QCOMPARE(run.exitCode, 0);
        // With --quiet, this note must be the only text on standard error, word for word.
        QCOMPARE(run.err, QStringLiteral("A unidade guarda caracteres que a leitura não mostra em: "
                                         "Parâmetros da Conexão 1 - Usuário.\n"));
    }

    // The password prompt on a terminal: Ctrl-C ends the program at once.
    void interruptAtThePasswordPrompt() {
        // A pseudo-terminal whose other side becomes the program's standard input, so the program
        // sees a terminal and asks for the password.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
        const QByteArray side = ::ptsname(terminal);
        QProcess cli;
        // Runs in the child before the program starts, opening the terminal side as its standard
        // input.
        cli.setChildProcessModifier([side] {
            const int input = ::open(side.constData(), O_RDWR);
            ::dup2(input, STDIN_FILENO);
        });
        // No password is given, so the program prompts. Nothing listens on port 1.
        cli.start(QStringLiteral(QUELLMAR_CLI),
                  {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--id"),
                   QStringLiteral("1"), QStringLiteral("version")});
        QVERIFY(cli.waitForStarted());
        QByteArray err;
        // Standard error is gathered across polls until the prompt appears.
        QVERIFY(WaitUntil([&] {
            err += cli.readAllStandardError();
            return err.contains("Senha da unidade:");
        }));
        ::kill(pid_t(cli.processId()), SIGINT);
        // If the program has not ended within 5 s, it is killed so that it does not outlive the
        // test.
        const bool ended = WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 5000);
        if (!ended)
            cli.kill();
        ::close(terminal);
        QVERIFY2(ended, "the prompt went on after Ctrl-C");
        // 130 is 128 plus SIGINT's number 2.
        QCOMPARE(cli.exitCode(), 130);
    }

    // What kept the login from succeeding is told, beyond the window's message.
    void loginFailuresAreToldApart_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("told");
        QTest::newRow("a relay that refuses") << "refused"
                                              << "conexão recusada em 127.0.0.1:%1";
        QTest::newRow("a silent unit") << "silent"
                                       << "nenhuma resposta da unidade 1 em ";
        QTest::newRow("a refused password")
            << "answered"
            << "a unidade 1 respondeu sem aceitar o login: a senha está certa?";
        QTest::newRow("replies cut on the line")
            << "cut"
            << "chegaram bytes, mas nenhuma resposta inteira da unidade 1 ";
        QTest::newRow("a missing serial device") << "device"
                                                 << "A porta %1 não existe.";
    }
    void loginFailuresAreToldApart() {
        QFETCH(QString, line);
        QFETCH(QString, told);
        QStringList words;
        if (line == QLatin1String("refused")) {
            // Listening takes a free port; closing at once leaves a port where nothing listens, so
            // the connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            words = reachPort(port);
            told = told.arg(port);
        } else if (line == QLatin1String("device")) {
            // A path in the test folder that is never created.
            const QString device = file("ttyGone");
            words = QStringList{QStringLiteral("--serial"), device} << unitWords("0.2");
            told = told.arg(device);
        } else {
            QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
            unit->faults().silent = line == QLatin1String("silent");
            // The unit answers a login it does not accept, rather than staying silent.
            unit->unit().answerWrongLogin = true;
            if (line == QLatin1String("cut"))
                unit->faults().frameFaults =
                    QList<sim::FrameFault>(3, sim::FrameFault{sim::FrameFault::Kind::Cut, 1, 12});
            words = reachPort(unit->tcpPort());
            // Swaps in a password the unit does not accept, so it answers but refuses the login.
            if (line == QLatin1String("answered"))
                words[words.indexOf(QStringLiteral("8073"))] = QStringLiteral("1111");
        }
        const CliRun run = RunCli(words << QStringLiteral("--quiet") << QStringLiteral("version"));
        QCOMPARE(run.exitCode, 3);
        // The usual message comes first; the program's own reason follows on the next line, after
        // its name.
        QVERIFY2(run.err.contains(
                     QStringLiteral("Não foi possível logar no hardware\nquellmar-cli: ") + told),
                 qPrintable(run.err));
        // The message must not name COM1 as the port.
        QVERIFY(!run.err.contains(QStringLiteral("COM1")));
    }

    // The program holds the unit password: a crash writes no core file.
    void noCoreFileHoldsThePassword() {
        if (geteuid() != 0)
            QSKIP("reading the limits of a process that forbids core dumps needs root");
        const QString fifo = file("password");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Held open for writing before the program starts: it waits for the line.
        QFile pipe(fifo);
        // Opened for reading and writing so the open does not block waiting for a reader. The
        // program then waits on the pipe until a line arrives.
        QVERIFY(pipe.open(QIODevice::ReadWrite));
        QProcess cli;
        cli.start(QStringLiteral(QUELLMAR_CLI),
                  {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--id"),
                   QStringLiteral("1"), QStringLiteral("--password-file"), fifo,
                   QStringLiteral("version")});
        QVERIFY(cli.waitForStarted());
        // The program waits for its password on the pipe meanwhile.
        QByteArray line;
        // Polls the program's limits in /proc until the core file size reads 0 for both the soft
        // and the hard limit.
        const bool forbidden = WaitUntil([&] {
            QFile proc(QStringLiteral("/proc/%1/limits").arg(cli.processId()));
            if (!proc.open(QIODevice::ReadOnly))
                return false;
            const QByteArray limits = proc.readAll();
            // Keeps the core file size line so it can be shown if the check fails.
            line = limits.mid(limits.indexOf("Max core file size")).split('\n').first();
            return line.simplified().startsWith("Max core file size 0 0");
        });
        // Sends the password and closes the pipe so the program can go on and end.
        pipe.write("8073\n");
        pipe.close();
        QVERIFY(cli.waitForFinished(30000));
        // Checked only after the program has finished, so a failed check does not leave it waiting
        // on the pipe.
        QVERIFY2(forbidden, line.constData());
    }

    // Three units, the second silent, two at a time: the others still run.
    void unitListGoesOnPastAFailure() {
        // Three simulators, each on its own port. All have id 1 and the same password, so they
        // differ only by port.
        std::unique_ptr<SimulatorFixture> units[3];
        QString rows = QStringLiteral("id,host,port,password,file\n");
        for (int i = 0; i < 3; ++i) {
            units[i] = std::make_unique<SimulatorFixture>();
            QVERIFY2(units[i]->start(QStringLiteral("tcp")), qPrintable(units[i]->errorString()));
            rows += QStringLiteral("1,127.0.0.1,%1,8073,\n").arg(units[i]->tcpPort());
        }
        // Only the second unit is silenced.
        units[1]->faults().silent = true;
        const QString list = file("units.csv");
        QFile csv(list);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(rows.toUtf8());
        csv.close();

        const CliRun run =
            RunCli({QStringLiteral("--units"), list, QStringLiteral("--jobs"), QStringLiteral("2"),
                    QStringLiteral("--wait"), QStringLiteral("0.2"), QStringLiteral("version")});

        // One failed unit makes the whole run exit 3, while the other two still report ok.
        QCOMPARE(run.exitCode, 3);
        const QStringList lines = run.out.split('\n');
        QCOMPARE(lines.filter(QRegularExpression(" ok$")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("falhou (3)")).size(), 1);
        // The failed line must be the one for the silent unit's port.
        QVERIFY(lines.filter(QStringLiteral("falhou (3)"))
                    .first()
                    .contains(QString::number(units[1]->tcpPort())));
    }
};

// Generates main(), which runs every slot with init and cleanup around each.
QTEST_MAIN(tst_Cli)
#include "tst_cli.moc"
