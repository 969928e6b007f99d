// What each command asks its unit, counted at the unit: the version is asked
// once per connection, and again only when a new image restarted the unit.
#include "CliRun.h"
#include "support/FirmwareImages.h"
#include "support/SimulatorFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kVersionQuery = 9;

} // namespace

class tst_Exchanges : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<SimulatorFixture> unit;

    QStringList reach(const QString& transport) const {
        QStringList words{QStringLiteral("--id"),        QStringLiteral("1"),
                          QStringLiteral("--password"),  QStringLiteral("8073"),
                          QStringLiteral("--wait"),      QStringLiteral("0.2"),
                          QStringLiteral("--no-history")};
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
            const CliRun read =
                RunCli(reach(transport) << QStringLiteral("read") << QStringLiteral("--out")
                                        << file(QStringLiteral("set.k57")),
                       dir.path());
            QCOMPARE(read.exitCode, 0);
            unit->simulator().clearRecords();
        }
        const CliRun run = RunCli(reach(transport) + command, dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(unit->simulator().receivedCount(kVersionQuery), queries);
    }
};

QTEST_MAIN(tst_Exchanges)
#include "tst_exchanges.moc"
