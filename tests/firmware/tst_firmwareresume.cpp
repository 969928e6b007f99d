// The record of an interrupted firmware transfer: one file per transfer,
// found again only for the same line, unit and image; kept at most once a
// second while blocks are acknowledged; gone once the image is whole.  And
// what the check after the reset waits and shows.
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareResume.h"
#include "firmware/NewFirmwareCheck.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The line every record here is made for; rows that swap it for another port expect no record to
// be found.
const QString kLine = QStringLiteral("tcp 127.0.0.1:4001");

// Digest of one block of data with the given end and checksum. The defaults let a row change just
// one of the three and get a digest that differs from the base only there.
QByteArray digestOf(const QByteArray& data, std::int32_t end = 0x900,
                    std::int32_t checksum = 0x1234) {
    return ImageDigest({{0x800, data}}, end, checksum);
}

QByteArray versionReply(int v1, int v2, int v3, int build) {
    // Start, identifier, 254, length 5, the command code and the four numbers, CRC, end.
    return QByteArray::fromHex("7E0100FE050009") + char(v1) + char(v2) + char(v3) + char(build) +
           QByteArray::fromHex("00007F");
}

} // namespace

class tst_FirmwareResume : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so each one starts with the
    // resume folder gone and no record left by the one before.
    void init() { QDir(Paths::StateFolder() + QStringLiteral("/resume")).removeRecursively(); }

    // Each row but the first changes one key of the record the test body writes: the line, the
    // unit, a part of the digest, or the block count. Only the unchanged row may find it.
    void rememberedOnlyForTheSameTransfer_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("found");
        const QByteArray image = digestOf("\x01\x02");
        QTest::newRow("the same") << kLine << 7 << image << 12 << true;
        QTest::newRow("another relay") << "tcp 127.0.0.1:4002" << 7 << image << 12 << false;
        QTest::newRow("another unit") << kLine << 8 << image << 12 << false;
        QTest::newRow("another byte") << kLine << 7 << digestOf("\x01\x03") << 12 << false;
        QTest::newRow("another end address")
            << kLine << 7 << digestOf("\x01\x02", 0x901) << 12 << false;
        QTest::newRow("another checksum")
            << kLine << 7 << digestOf("\x01\x02", 0x900, 0x1235) << 12 << false;
        QTest::newRow("another block count") << kLine << 7 << image << 13 << false;
    }
    void rememberedOnlyForTheSameTransfer() {
        QFETCH(QString, line);
        QFETCH(int, unit);
        QFETCH(QByteArray, digest);
        QFETCH(int, count);
        QFETCH(bool, found);
        // No Flush is needed here: the first acknowledgment goes to disk at once, as
        // keptAtMostOnceASecondAndWhenStopped shows.
        FirmwareResume first(kLine, 7, digestOf("\x01\x02"), 12);
        first.Acknowledged(4);
        // A second of slack below now, so the written check still holds if the stored time keeps
        // less than the clock's precision.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        // A second object reads only what is on disk; the int column is narrowed to the
        // constructor's 16-bit unit.
        const FirmwareResume later(line, std::int16_t(unit), digest, count);
        const std::optional<FirmwareResume::Record> record = later.Remembered();
        QCOMPARE(record.has_value(), found);
        if (!found)
            return;
        QCOMPARE(record->block, 4);
        QCOMPARE(record->count, 12);
        QVERIFY(record->written >= before && record->written <= QDateTime::currentDateTime());
    }

    // The first acknowledgment reaches the disk at once, the next ones at most
    // once a second, and the last one when the transfer stops.
    void keptAtMostOnceASecondAndWhenStopped() {
        FirmwareResume resume(kLine, 7, digestOf("\x01"), 100);
        resume.Acknowledged(1);
        resume.Acknowledged(2);
        resume.Acknowledged(3);
        // A fresh object sees only the disk: acknowledgments 2 and 3 came within the same second
        // as 1, so the file still says block 1.
        QCOMPARE(FirmwareResume(kLine, 7, digestOf("\x01"), 100).Remembered()->block, 1);
        // Flush writes the held acknowledgment without waiting for the second to pass, so the file
        // now says 3.
        resume.Flush();
        QCOMPARE(FirmwareResume(kLine, 7, digestOf("\x01"), 100).Remembered()->block, 3);
        QFile record(resume.path());
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray text = record.readAll();
        QVERIFY2(text.startsWith("line=tcp 127.0.0.1:4001\nunit=7\nimage="), text.constData());
        QVERIFY2(text.contains("\nblock=3\ncount=100\nwritten=20"), text.constData());
        QVERIFY(resume.path().startsWith(Paths::StateFolder() + QStringLiteral("/resume/")));
    }

    // The record's name taken by a link: a record it points to outside the
    // program's folder is not believed, and nothing is written through it.
    void aLinkInPlaceOfTheRecordIsNotFollowed() {
        FirmwareResume resume(kLine, 7, digestOf("\x01"), 12);
        resume.Acknowledged(5);
        const QString outside = QDir::temp().filePath(QStringLiteral("quellmar-outside-record"));
        // A place outside the state folder, removed first in case an earlier run left it there.
        QFile::remove(outside);
        // The real record is moved out and a link to it is put under its name, so the content is
        // valid and only the way to it is wrong.
        QVERIFY(QFile::rename(resume.path(), outside));
        QVERIFY(QFile::link(outside, resume.path()));
        QVERIFY(!resume.Remembered());
        // A copy of the outside file as it stands, to show below that the later acknowledgment and
        // flush changed nothing in it.
        const QByteArray before = [&] {
            QFile record(outside);
            return record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
        }();
        resume.Acknowledged(6);
        resume.Flush();
        QFile record(outside);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), before);
        // Nor is the link replaced: it is still a link after the flush.
        QVERIFY(QFileInfo(resume.path()).isSymLink());
        QFile::remove(outside);
    }

    // Nothing is left to resume once the image is whole, and a record of a
    // first block, a last block, a damaged or an edited file offers nothing.
    void nothingToResume_data() {
        // An empty row calls Forget instead of editing the file.
        QTest::addColumn<QByteArray>("content"); // empty: forgotten
        QTest::newRow("forgotten") << QByteArray();
        QTest::newRow("block 0") << QByteArray("block=0\n");
        // Blocks count from 0 (see question), so with 12 blocks the last is 11 and 12 lies past
        // it.
        QTest::newRow("past the last block") << QByteArray("block=12\n");
        QTest::newRow("not a number") << QByteArray("block=x\n");
        // Block 9 is well formed and in range, yet it is still refused, so being in range is not
        // enough for a record to be believed.
        QTest::newRow("another block, edited by hand") << QByteArray("block=9\n");
    }
    void nothingToResume() {
        QFETCH(QByteArray, content);
        FirmwareResume resume(kLine, 7, digestOf("\x01"), 12);
        resume.Acknowledged(5);
        if (content.isEmpty()) {
            resume.Forget();
            QVERIFY(!QFile::exists(resume.path()));
        } else {
            QFile record(resume.path());
            QVERIFY(record.open(QIODevice::ReadOnly));
            QByteArray text = record.readAll();
            record.close();
            // This relies on the record holding the exact line the acknowledgment of 5 wrote; the
            // row's content takes its place.
            text.replace("block=5\n", content);
            QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
            record.write(text);
        }
        QVERIFY(!resume.Remembered());
    }

    // The stored block is zero-based, so block 3 is shown as the fourth of 12; the time is shown
    // to the minute, with its seconds left out.
    void question() {
        FirmwareResume::Record record;
        record.block = 3;
        record.count = 12;
        record.written = QDateTime(QDate(2026, 12, 14), QTime(10, 32, 59));
        QCOMPARE(ResumeQuestion(record),
                 QStringLiteral("A transferência anterior parou no bloco 4 de 12 (14/12 10:32). "
                                "Continuar a partir dele?"));
    }

    // The rows follow one rule. Take twice the round trip, raise it to a floor of 500 ms on a
    // relay or modem or 20 ms on serial, then cap it at the time-out; with nothing measured, use
    // the time-out. So 2000 doubles to 4000 and is cut to 2500, and 4 doubles to 8 and is raised
    // to 20.
    void restartTry_data() {
        QTest::addColumn<TransportKind>("transport");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("roundTrip"); // -1: none measured
        QTest::addColumn<int>("tryMs");
        const TransportKind tcp = TransportKind::Tcp;
        const TransportKind serial = TransportKind::Serial;
        QTest::newRow("fast relay: half a second") << tcp << 2500 << 20 << 500;
        QTest::newRow("slow relay: twice its round trip") << tcp << 2500 << 400 << 800;
        QTest::newRow("modem: half a second") << TransportKind::Modem << 2500 << 60 << 500;
        QTest::newRow("never past the reply time-out") << tcp << 2500 << 2000 << 2500;
        QTest::newRow("a short time-out wins") << tcp << 250 << 20 << 250;
        QTest::newRow("no round trip: the time-out") << tcp << 2500 << -1 << 2500;
        // Nothing on a serial line queues the probes: they go close together.
        QTest::newRow("serial: twice its round trip") << serial << 2500 << 30 << 60;
        QTest::newRow("serial: never closer than the floor") << serial << 2500 << 4 << 20;
        QTest::newRow("serial, no round trip: the time-out") << serial << 2500 << -1 << 2500;
    }
    void restartTry() {
        QFETCH(TransportKind, transport);
        QFETCH(int, timeout);
        QFETCH(int, roundTrip);
        QFETCH(int, tryMs);
        const std::optional<int> measured =
            roundTrip < 0 ? std::nullopt : std::optional<int>(roundTrip);
        QCOMPARE(RestartTryMs(timeout, measured, transport), tryMs);
    }

    // Only an unknown earlier version adds a line saying no comparison was made. An unknown
    // current version just shows as unknown, and an unchanged version adds its own line.
    void versions_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("text");
        const QByteArray old = versionReply(2, 3, 1, 0);
        QTest::newRow("a new version") << old << versionReply(2, 3, 1, 1)
                                       << "Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.1";
        QTest::newRow("the same version") << old << old
                                          << "Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.0\n"
                                             "A versão do firmware não mudou.";
        QTest::newRow("the version before unknown")
            << QByteArray() << old
            << "Firmware anterior: desconhecida\nFirmware atual: 2.3.1.0\nA versão anterior não "
               "foi lida: não foi possível conferir se a versão mudou.";
        QTest::newRow("the version after unknown")
            << old << QByteArray() << "Firmware anterior: 2.3.1.0\nFirmware atual: desconhecida";
    }
    void versions() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, text);
        QCOMPARE(VersionsText(before, after), text);
    }
};

QTEST_MAIN(tst_FirmwareResume)
#include "tst_firmwareresume.moc"
