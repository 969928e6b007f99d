// quellmar-cli as a production line runs it, the whole command each time:
// "version" against one simulated unit on loopback TCP (start, login,
// version query, end), then a list of units (default 100, each its own
// simulator on loopback) with --jobs 1, 8 and 32, and the first 40 of them
// read into files of their own at --jobs 32: wall time, and the CPU time of
// the program and its unit runs per unit; and the CPU share of a run
// that waits out a silent unit.  Options: --units N,
// --runs N (version runs, default 10).
#include "support/BenchSupport.h"
#include "support/SimulatorFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// CPU seconds (user and system) of every child process waited for so far,
// their own children included.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
    double seconds = -1;
    double cpu = -1;
    int exitCode = -1;
};

// The program with these arguments, while this process serves the units.
Run runCli(const QStringList& arguments) {
    QProcess cli;
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    Run run;
    const double cpuBefore = ChildCpuSeconds();
    run.seconds = WallSeconds([&] {
        cli.start(QStringLiteral(QUELLMAR_CLI), arguments);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.cpu = ChildCpuSeconds() - cpuBefore;
    run.exitCode = cli.exitCode();
    return run;
}

QString result(int exitCode) {
    return exitCode == 0 ? QStringLiteral("ok") : QStringLiteral("FAILED (%1)").arg(exitCode);
}

void versionEndToEnd(int runs) {
    SimulatorFixture unit;
    if (!unit.start(QStringLiteral("tcp")))
        qFatal("cannot start the unit");
    std::vector<double> seconds;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run =
            runCli({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(unit.tcpPort()),
                    QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--password"),
                    QStringLiteral("8073"), QStringLiteral("--quiet"), QStringLiteral("version")});
        seconds.push_back(run.seconds);
        failed += run.exitCode == 0 ? 0 : 1;
    }
    std::sort(seconds.begin(), seconds.end());
    Table table({"version, whole command", "runs", "median s", "slowest s", "result"});
    table.add({"loopback TCP", QString::number(runs), Seconds(seconds.at(seconds.size() / 2)),
               Seconds(seconds.back()),
               failed == 0 ? QStringLiteral("ok") : QStringLiteral("%1 FAILED").arg(failed)});
    table.print();
    Say(QStringLiteral("goal: under 0.3 s"));
}

// A run that waits: the unit is silent, so the login waits out its reply
// time-outs; the program should sleep meanwhile, not spin.
void silentUnit() {
    SimulatorFixture unit;
    if (!unit.start(QStringLiteral("tcp")))
        qFatal("cannot start the unit");
    unit.faults().silent = true;
    const Run run =
        runCli({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(unit.tcpPort()),
                QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--password"),
                QStringLiteral("8073"), QStringLiteral("--wait"), QStringLiteral("1"),
                QStringLiteral("--retries"), QStringLiteral("0"), QStringLiteral("--quiet"),
                QStringLiteral("version")});
    Table table({"a silent unit, login waits", "wall s", "CPU s", "CPU share"});
    table.add({"--wait 1 --retries 0", Seconds(run.seconds), Seconds(run.cpu),
               Percent(100.0 * run.cpu / run.seconds)});
    table.print();
}

// A list of the first count units, each reading into a file of its own.
void writeList(const QString& name, const std::vector<std::unique_ptr<SimulatorFixture>>& units,
               std::size_t count) {
    QByteArray list = "id,host,port,password,file\n";
    for (std::size_t i = 0; i < count && i < units.size(); ++i)
        list += "1,127.0.0.1," + QByteArray::number(units.at(i)->tcpPort()) + ",8073,u" +
                QByteArray::number(qulonglong(i)) + ".k57\n";
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(list) < 0)
        qFatal("cannot write the list");
}

void fleet(int count) {
    std::vector<std::unique_ptr<SimulatorFixture>> units;
    for (int i = 0; i < count; ++i) {
        units.push_back(std::make_unique<SimulatorFixture>());
        if (!units.back()->start(QStringLiteral("tcp")))
            qFatal("cannot start unit %d", i);
    }
    writeList(QStringLiteral("fleet.csv"), units, units.size());
    // The production line's day: 40 units read into their files at once.
    const std::size_t line = std::min<std::size_t>(40, units.size());
    writeList(QStringLiteral("line.csv"), units, line);
    struct Row {
        QString name;
        QString list;
        std::size_t units;
        QStringList command;
    };
    QList<Row> rows;
    for (const int jobs : {1, 8, 32})
        rows << Row{QStringLiteral("%1 units, version --jobs %2").arg(count).arg(jobs),
                    QStringLiteral("fleet.csv"),
                    units.size(),
                    {QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("version")}};
    rows << Row{QStringLiteral("%1 units, read into files --jobs 32").arg(line),
                QStringLiteral("line.csv"),
                line,
                {QStringLiteral("--jobs"), QStringLiteral("32"), QStringLiteral("read")}};
    Table table({"a list of units", "wall s", "wall s/unit", "CPU s/unit", "result"});
    for (const Row& row : rows) {
        const Run run = runCli(QStringList{QStringLiteral("--units"), row.list} + row.command);
        const auto n = double(row.units);
        table.add({row.name, Seconds(run.seconds), Seconds(run.seconds / n), Seconds(run.cpu / n),
                   result(run.exitCode)});
    }
    table.print();
    Say(QStringLiteral("goal: 40 units read in under 1 s"));
}

} // namespace

int main(int argc, char* argv[]) {
    const QString folder = UsePrivateEnvironment();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Say(QStringLiteral("quellmar-cli on loopback TCP; files in %1, on %2")
            .arg(folder, FileSystemOf(folder)));
    versionEndToEnd(std::max(1, IntOption(args, "--runs", 10)));
    silentUnit();
    fleet(std::clamp(IntOption(args, "--units", 100), 1, 500));
    return 0;
}
