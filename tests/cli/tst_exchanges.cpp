// What each command asks its unit, counted at the unit: the version is asked
// once per connection, and again only when a new image restarted the unit;
// the per-parameter read keeps several requests in flight where the unit's
// replies name their parameter, and falls back to one at a time when a
// reply goes missing.
#include "CliRun.h"
#include "sim/Faults.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kVersionQuery = 9;
constexpr int kRead = 63; // the per-parameter read
// Replies that take a little while, so that requests sent together find
// the unit still busy with the one before.
constexpr int kRoundTripMs = 20;

using Kind = sim::FrameFault::Kind;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_Exchanges : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<SimulatorFixture> unit;

    QStringList reach(const QString& transport) const {
        QStringList words{QStringLiteral("--id"),       QStringLiteral("1"),
                          QStringLiteral("--password"), QStringLiteral("8073"),
                          QStringLiteral("--wait"),     QStringLiteral("0.2")};
        if (transport == QLatin1String("tcp"))
            return words << QStringLiteral("--tcp")
                         << QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort());
        return words << QStringLiteral("--serial") << unit->ptyPath();
    }
    QString file(const QString& name, const QByteArray& bytes = {}) const {
        const QString path = dir.filePath(name);
        if (!bytes.isEmpty()) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // The unit's read into name, with words added; its exit status.
    int read(const QString& transport, const QString& name, const QStringList& words = {}) const {
        const CliRun run =
            RunCli(reach(transport) + words +
                       QStringList{QStringLiteral("read"), QStringLiteral("--out"), file(name)},
                   dir.path());
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.err));
        return run.exitCode;
    }
    QStringList kept(const QString& history) const {
        const CliRun run =
            RunCli({QStringLiteral("history"), QStringLiteral("--history"), history,
                    QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--json")},
                   dir.path());
        QStringList out;
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject e = QJsonDocument::fromJson(line.toUtf8()).object();
            out << e.value(QLatin1String("command")).toString() +
                       (e.value(QLatin1String("oneAtATime")).toBool() ? " one at a time" : "");
        }
        return out;
    }

private slots:
    void init() { unit = std::make_unique<SimulatorFixture>(); }
    void cleanup() { unit.reset(); }

    void versionAskedOncePerConnection_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("queries");
        for (const char* transport : {"tcp", "pty"}) {
            const auto row = [transport](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", transport, name) << QString::fromLatin1(transport);
            };
            row("version") << QStringList{"version"} << 1;
            row("read") << QStringList{"read", "--out", "a.k57"} << 1;
            row("write --verify, with its backup")
                << QStringList{"write", "set.k57", "--verify"} << 1;
            row("diff") << QStringList{"diff", "set.k57"} << 1;
            row("status") << QStringList{"status"} << 1;
            row("report") << QStringList{"report", "--out", "r.html"} << 1;
            // The new image's version is asked of the restarted unit.
            row("firmware") << QStringList{"--yes", "firmware", "image.hex"} << 2;
        }
    }
    void versionAskedOncePerConnection() {
        QFETCH(QString, transport);
        QFETCH(QStringList, command);
        QFETCH(int, queries);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        file(QStringLiteral("image.hex"), SmallFirmwareImage());
        if (command.contains(QStringLiteral("set.k57"))) {
            QCOMPARE(read(transport, QStringLiteral("set.k57"), {QStringLiteral("--no-history")}),
                     0);
            unit->simulator().clearRecords();
        }
        const CliRun run =
            RunCli(reach(transport) << QStringLiteral("--no-history") << command, dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(unit->simulator().receivedCount(kVersionQuery), queries);
    }

    // Requests go out together where the settings say so: a unit that can
    // hold no frame while it answers loses some of them then.
    void overlapWhereAsked_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("together");
        QTest::newRow("relay, as it comes") << "tcp" << QStringList{} << true;
        QTest::newRow("relay, --no-overlap") << "tcp" << QStringList{"--no-overlap"} << false;
        QTest::newRow("relay, --overlap 1") << "tcp" << QStringList{"--overlap", "1"} << false;
        QTest::newRow("serial line, as it comes") << "pty" << QStringList{} << false;
        QTest::newRow("serial line, --overlap 8") << "pty" << QStringList{"--overlap", "8"} << true;
    }
    void overlapWhereAsked() {
        QFETCH(QString, transport);
        QFETCH(QStringList, words);
        QFETCH(bool, together);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        unit->faults().roundTripMs = kRoundTripMs;
        unit->faults().rxFrames = 0;
        QCOMPARE(read(transport, QStringLiteral("a.k57"), words << QStringLiteral("--no-history")),
                 0);
        QCOMPARE(unit->simulator().unheardCount() > 0, together);
    }

    // Whatever the unit does with requests in flight, the read is the one a
    // read one request at a time makes.  A reply missing or damaged ends the
    // overlap for the rest of the command, and the unit history remembers
    // it: the next read goes one at a time from the start.
    void overlappedReadIsRight_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("overlap");
        QTest::addColumn<QList<sim::FrameFault>>("faults");
        QTest::addColumn<int>("rxFrames");
        QTest::addColumn<bool>("fellBack");
        for (const char* transport : {"tcp", "pty"}) {
            const auto row = [transport](const char* name,
                                         const char* overlap = "16") -> QTestData& {
                return QTest::addRow("%s, %s", transport, name)
                       << QString::fromLatin1(transport) << QString::fromLatin1(overlap);
            };
            // The address and the name of the server fill one field: the
            // name wins, whichever pass brought it.
            row("one at a time, the server's address asked again", "1")
                << QList<sim::FrameFault>{{Kind::Dropped, 9, kRead, 0, 0}} << -1 << false;
            // A second reply that comes while the next request waits names
            // its own parameter: it never stands for the next one.
            row("one at a time, a reply twice", "1")
                << QList<sim::FrameFault>{{Kind::Duplicate, 3, kRead, 5, 0}} << -1 << false;
            row("a clean line") << QList<sim::FrameFault>{} << -1 << false;
            row("a reply twice") << QList<sim::FrameFault>{{Kind::Duplicate, 3, kRead, 5, 0}} << -1
                                 << false;
            row("a reply from another unit")
                << QList<sim::FrameFault>{{Kind::Foreign, 6, kRead, 0, 8}} << -1 << true;
            row("a reply damaged")
                << QList<sim::FrameFault>{{Kind::Corrupt, 2, kRead, 0, 0}} << -1 << true;
            row("a reply lost, the server's address")
                << QList<sim::FrameFault>{{Kind::Dropped, 9, kRead, 0, 0}} << -1 << true;
            // Nothing at all came for a whole round: the line, not the unit.
            row("a first round with no reply at all")
                << QList<sim::FrameFault>{{Kind::Dropped, 1, kRead, 0, 0},
                                          {Kind::Dropped, 2, kRead, 0, 0},
                                          {Kind::Dropped, 3, kRead, 0, 0},
                                          {Kind::Dropped, 4, kRead, 0, 0}}
                << -1 << false;
            row("a unit that holds one frame") << QList<sim::FrameFault>{} << 1 << true;
        }
    }
    void overlappedReadIsRight() {
        QFETCH(QString, transport);
        QFETCH(QString, overlap);
        QFETCH(QList<sim::FrameFault>, faults);
        QFETCH(int, rxFrames);
        QFETCH(bool, fellBack);
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        unit->faults().roundTripMs = kRoundTripMs;
        QCOMPARE(read(transport, QStringLiteral("one.k57"),
                      {QStringLiteral("--no-overlap"), QStringLiteral("--no-history")}),
                 0);
        unit->faults().frameFaults = faults;
        unit->faults().rxFrames = rxFrames;
        const QString history =
            file(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite"));
        const QStringList words{QStringLiteral("--overlap"), overlap, QStringLiteral("--history"),
                                history};
        QCOMPARE(read(transport, QStringLiteral("many.k57"), words), 0);
        QCOMPARE(contents(file(QStringLiteral("many.k57"))),
                 contents(file(QStringLiteral("one.k57"))));
        QCOMPARE(kept(history), QStringList{fellBack ? "read one at a time" : "read"});

        // The next read: one at a time after a fall-back, so nothing is lost.
        const int unheard = unit->simulator().unheardCount();
        QCOMPARE(read(transport, QStringLiteral("again.k57"), words), 0);
        QCOMPARE(unit->simulator().unheardCount() == unheard, fellBack || rxFrames < 0);
        QCOMPARE(contents(file(QStringLiteral("again.k57"))),
                 contents(file(QStringLiteral("one.k57"))));
    }
};

QTEST_MAIN(tst_Exchanges)
#include "tst_exchanges.moc"
