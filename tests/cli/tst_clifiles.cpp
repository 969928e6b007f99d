// What quellmar-cli is given besides a unit: pipes as input files, and a
// unit another command holds.
#include "CliRun.h"
#include "connection/ConnectionSettings.h"
#include "platform/UnitLock.h"
#include "support/SimulatorFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A shell word for text, quoted.
QString quoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// The signals a process catches, from /proc: its handlers are in place.
bool Catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1U;
    return false;
}

} // namespace

class tst_CliFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    QTemporaryDir dir;

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList reach() const {
        return {QStringLiteral("--tcp"),  QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort()),
                QStringLiteral("--id"),   QStringLiteral("1"),
                QStringLiteral("--wait"), QStringLiteral("0.2")};
    }
    // The program started by bash, "PIPE" in words standing for <(writer),
    // or for a FIFO nobody writes to when writer is empty.
    void startWithPipe(QProcess& cli, QStringList words, const QString& writer) {
        const QString pipe = writer.isEmpty() ? file("fifo") : QStringLiteral("<(%1)").arg(writer);
        QString script = QStringLiteral("exec ") + quoted(QStringLiteral(QUELLMAR_CLI));
        for (const QString& word : words)
            script += QLatin1Char(' ') + (word == QLatin1String("PIPE") ? pipe : quoted(word));
        cli.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    }

private slots:
    void initTestCase() { QVERIFY(::mkfifo(qPrintable(file("fifo")), 0600) == 0); }
    void init() {
        unit = std::make_unique<SimulatorFixture>();
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
    }
    void cleanup() { unit.reset(); }

    // A pipe is read as a file is: one nobody writes to is seen at once (there
    // is nothing to read), one whose writer takes its time (a secret tool
    // asking for a passphrase) is waited for.
    void inputFromAPipe_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told"); // FIFO: the named pipe's path
        QTest::newRow("password file nobody writes")
            << QStringList{"--password-file", "PIPE", "version"} << "" << 2
            << "--password-file: FIFO: a primeira linha não traz a senha";
        QTest::newRow("unit list nobody writes")
            << QStringList{"--units", "PIPE", "version"} << "" << 2
            << "--units: FIFO: a lista não tem nenhuma linha";
        QTest::newRow("configuration file nobody writes")
            << QStringList{"--password", "8073", "write", "PIPE"} << "" << 2 << "FIFO, linha 1";
        QTest::newRow("image nobody writes")
            << QStringList{"--password", "8073", "firmware", "PIPE"} << "" << 2
            << "FIFO: Arquivo de firmware inválido";
        QTest::newRow("password from a slow secret tool")
            << QStringList{"--password-file", "PIPE", "version"} << "sleep 0.5; echo 8073" << 0
            << "";
        QTest::newRow("configuration file from a pipe, checked and then written")
            << QStringList{"--password", "8073", "write", "PIPE"} << "cat CONFIG" << 0 << "";
    }
    void inputFromAPipe() {
        QFETCH(QStringList, words);
        QFETCH(QString, writer);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        const QString config = file("unit.k57");
        QCOMPARE(RunCli(reach() << QStringLiteral("--password") << QStringLiteral("8073")
                                << QStringLiteral("read") << QStringLiteral("--out") << config)
                     .exitCode,
                 0);
        unit->simulator().clearRecords();
        if (words.first() != QLatin1String("--units"))
            words = reach() + words;
        QProcess cli;
        startWithPipe(cli, words, QString(writer).replace(QLatin1String("CONFIG"), config));
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 30000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), exitCode);
        QVERIFY2(err.contains(QString(told).replace(QLatin1String("FIFO"), file("fifo"))),
                 qPrintable(err));
        if (exitCode == 2)
            QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // Ctrl-C or SIGTERM while the program waits on a pipe's writer ends it
    // as the signal's own, at once.
    void signalEndsTheWaitOnAPipe_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }
    void signalEndsTheWaitOnAPipe() {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QProcess cli;
        startWithPipe(cli,
                      reach() << QStringLiteral("--password-file") << QStringLiteral("PIPE")
                              << QStringLiteral("version"),
                      QStringLiteral("sleep 30"));
        QVERIFY(cli.waitForStarted());
        QVERIFY(WaitUntil([&] { return Catches(cli.processId(), SIGTERM); }, 20000));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(cli.exitCode(), exitCode);
        QVERIFY(cli.readAllStandardError().contains("foi interrompida"));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // A record is kept to be read again: a device or a pipe given as
    // --results is refused before any unit is reached.
    void recordThatIsNoFileIsRefused_data() {
        QTest::addColumn<QString>("record"); // FIFO: the named pipe
        QTest::newRow("a device") << "/dev/null";
        QTest::newRow("a pipe") << "FIFO";
    }
    void recordThatIsNoFileIsRefused() {
        QFETCH(QString, record);
        record.replace(QLatin1String("FIFO"), file("fifo"));
        const QString list = file("list.csv");
        QFile text(list);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QStringLiteral("id,host,port,password\n1,127.0.0.1,%1,8073\n")
                       .arg(unit->tcpPort())
                       .toUtf8());
        text.close();
        const CliRun run = RunCli({QStringLiteral("--units"), list, QStringLiteral("--results"),
                                   record, QStringLiteral("version")},
                                  {}, 10000);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(
            run.err.contains(QStringLiteral("--results: %1 não é um arquivo comum").arg(record)),
            qPrintable(run.err));
        QVERIFY(unit->simulator().receivedFrames().isEmpty());
    }

    // A unit another command holds (this process here, or another program)
    // is refused at once, naming the holder; the lock goes with its holder,
    // even one killed outright.
    void oneCommandPerUnit() {
        const QString key = QStringLiteral("tcp 127.0.0.1:%1\n1").arg(unit->tcpPort());
        QStringList version = reach() << QStringLiteral("--password") << QStringLiteral("8073")
                                      << QStringLiteral("version");
        {
            const UnitLock::Taken held = UnitLock::Take(key);
            QVERIFY(held.lock);
            const CliRun refused = RunCli(version, {}, 5000);
            QCOMPARE(refused.exitCode, 3);
            QVERIFY2(refused.err.contains(
                         QStringLiteral("A unidade 1 em tcp 127.0.0.1:%1 já está em uso por outro "
                                        "comando (processo %2).")
                             .arg(unit->tcpPort())
                             .arg(::getpid())),
                     qPrintable(refused.err));
            QVERIFY(unit->simulator().receivedFrames().isEmpty());
        }
        unit->faults().silent = true;
        QProcess holder;
        holder.start(QStringLiteral(QUELLMAR_CLI), version);
        QVERIFY(holder.waitForStarted());
        QVERIFY(WaitUntil([&] { return !unit->simulator().receivedFrames().isEmpty(); }, 20000));
        QVERIFY(!UnitLock::Take(key).lock);
        holder.kill();
        QVERIFY(holder.waitForFinished());
        unit->faults().silent = false;
        QCOMPARE(RunCli(version).exitCode, 0);
    }
};

QTEST_MAIN(tst_CliFiles)
#include "tst_clifiles.moc"
