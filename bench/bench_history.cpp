// The unit history as a service manager meets it after years: a file of
// 10,000 units with 100 events each (options --units N, --events N), on the
// build's disk.  Timed as the user waits, the whole quellmar-cli command:
// "history" (every unit) and "history --unit ID" (one unit's events); and
// what keeping one event adds to a command (open the file, keep a write with
// its parameter set), in process.
#include "support/BenchSupport.h"

#include "history/HistoryKeeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace {

// Events made by the database itself, so that a million of them take
// seconds: unit u on its own line, one event a minute.
void fill(const QString& path, int units, int perUnit) {
    QString fault;
    if (!OpenUnitHistory(path, fault)) // the schema, as the program makes it
        qFatal("%s", qPrintable(fault));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        const QString sql = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last)"
            " INSERT INTO events(id, at, operator, machine, tool, address, unit, command, result,"
            " exit, reason, firmware, batch, image, firmware_after, counters, pending_id)"
            " SELECT printf('e%09d', i),"
            " strftime('%Y-%m-%dT%H:%M:%S.000Z', 1700000000 + 60 * i, 'unixepoch'),"
            " 'ana', 'bancada-3', 'quellmar-cli 1.0.0',"
            " printf('tcp 10.%d.%d.%d:4001', (i % :units) / 65536, (i % :units) / 256 % 256,"
            " (i % :units) % 256), CAST(i % :units + 1 AS TEXT),"
            " CASE i % 7 WHEN 0 THEN 'write' WHEN 1 THEN 'status' ELSE 'read' END,"
            " CASE i % 11 WHEN 0 THEN 'failed' ELSE 'ok' END, 0, '', '2.3.1.0', '', '', '', '', ''"
            " FROM n");
        q.prepare(sql);
        q.bindValue(QStringLiteral(":last"), qint64(units) * perUnit - 1);
        q.bindValue(QStringLiteral(":units"), units);
        if (!db.transaction() || !q.exec() || !db.commit())
            qFatal("cannot fill: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// The median wall time of the whole command, its output thrown away.
double commandSeconds(const QStringList& arguments, int runs) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        seconds.push_back(WallSeconds([&] {
            cli.start(QStringLiteral(QUELLMAR_CLI), arguments);
            cli.waitForFinished(600000);
        }));
        if (cli.exitCode() != 0)
            qFatal("quellmar-cli %s: exit %d", qPrintable(arguments.join(' ')), cli.exitCode());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds.at(seconds.size() / 2);
}

// What a command pays to keep its event: the file opened, one write with its
// parameter set kept (a different set each time, as units differ).
double keepSeconds(const QString& path, int runs) {
    std::vector<double> seconds;
    HistoryEvent base;
    base.unitId = QStringLiteral("4711");
    base.address = QStringLiteral("tcp 10.0.18.102:4001");
    for (int i = 0; i < runs; ++i) {
        seconds.push_back(WallSeconds([&] {
            HistoryKeeper history(path, base, [](const QString& fault) {
                qFatal("not kept: %s", qPrintable(fault));
            });
            HistoryEvent e = history.event(QStringLiteral("write"));
            e.result = QStringLiteral("ok");
            e.parameterSet = "8073\r\n6185\r\napn" + QByteArray::number(i) + ".net\r\n";
            history.keep(e);
        }));
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds.at(seconds.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    const QString folder = UsePrivateEnvironment();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int units = IntOption(args, QStringLiteral("--units"), 10000);
    const int perUnit = IntOption(args, QStringLiteral("--events"), 100);
    const QString path = folder + QStringLiteral("/history.sqlite");
    Say(QStringLiteral("history at %1 (%2)").arg(path, FileSystemOf(folder)));
    const double filled = WallSeconds([&] { fill(path, units, perUnit); });
    Say(QStringLiteral("%1 units x %2 events made in %3 s")
            .arg(units)
            .arg(perUnit)
            .arg(Seconds(filled)));
    const QStringList common = {QStringLiteral("history"), QStringLiteral("--history"), path};
    Table table({"unit history", "median s", "goal s"});
    table.add({"history (every unit), whole command", Seconds(commandSeconds(common, 5)),
               QStringLiteral("0.5")});
    table.add({"history --unit ID, whole command",
               Seconds(commandSeconds(
                   common + QStringList{QStringLiteral("--unit"), QString::number(units / 2)}, 5)),
               QStringLiteral("0.05")});
    table.add({"one event kept (open, keep a write)", Seconds(keepSeconds(path, 21)),
               QStringLiteral("0.005")});
    table.print();
    return 0;
}
