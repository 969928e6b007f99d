// The unit history as quellmar-cli keeps and shows it, end to end: the
// program itself against simulated units on loopback TCP.
#include "CliRun.h"
#include "support/SimulatorFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Key of the APN in the simulated unit's parameter map, so a test can read the value the unit
// holds before and after a write without going through the program.
constexpr quint8 kApn = 46; // the unit's APN parameter

// One object per non-empty line, in output order; a line that is not a JSON object comes out as an
// empty QJsonObject rather than being dropped, so counts still match the lines.
QList<QJsonObject> jsonLines(const QString& text) {
    QList<QJsonObject> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

// The string under key from each event, in the same order; an event without that key, or with a
// non-string value there, contributes an empty string.
QStringList values(const QList<QJsonObject>& events, const char* key) {
    QStringList out;
    for (const QJsonObject& e : events)
        out << e.value(QLatin1String(key)).toString();
    return out;
}

} // namespace

// Every test function gets a fresh simulated unit and its own history database, both inside one
// temporary directory that lives as long as the test object.
class tst_CliHistory : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Made in init and destroyed in cleanup, so faults and parameters set by one test never reach
    // the next.
    std::unique_ptr<SimulatorFixture> unit;
    // Path of this test function's history database, passed with --history so every run through
    // reach() records into it.
    QString history;

    // Arguments that reach the simulated unit over loopback TCP with a 0.2 second wait and record
    // into this test's history; callers append options and the command after them.
    QStringList reach(const QString& id = QStringLiteral("1")) const {
        return {QStringLiteral("--tcp"),      QStringLiteral("127.0.0.1:%1").arg(unit->tcpPort()),
                QStringLiteral("--id"),       id,
                QStringLiteral("--password"), QStringLiteral("8073"),
                QStringLiteral("--wait"),     QStringLiteral("0.2"),
                QStringLiteral("--history"),  history};
    }
    CliRun cli(const QStringList& words) const { return RunCli(words, dir.path()); }
    // The history of one unit as JSON events; the tests read index 0 as the newest, so the command
    // that ran last comes first.
    QList<QJsonObject> events(const QString& id = QStringLiteral("1")) const {
        return jsonLines(cli({QStringLiteral("history"), QStringLiteral("--history"), history,
                              QStringLiteral("--unit"), id, QStringLiteral("--json")})
                             .out);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // The unit's set read into name, its APN changed to apn.
    QString changedSet(const QString& name, const QByteArray& apn) const {
        // The read goes through reach(), so it is itself recorded; that is why a read appears as
        // the oldest event in the tests that call this.
        const QString path = file(name);
        // qFatal stops the whole test program, not just this test, since nothing later can work
        // without the set.
        if (cli(reach() << QStringLiteral("read") << QStringLiteral("--out") << path).exitCode != 0)
            qFatal("cannot read the unit");
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Splitting on '\n' leaves each line's '\r' in place, so the lines keep their CRLF endings
        // when joined again.
        QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        // The third line of the set is taken to hold the APN; its '\r' is put back so the line
        // ending matches the others.
        lines[2] = apn + '\r';
        // Truncate drops the old contents, so a shorter APN leaves none of the old bytes behind.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(lines.join('\n'));
        return path;
    }

private slots:
    // The history file is named after the running test function, for example
    // everyCommandKept.sqlite, so tests never see each other's events.
    void init() {
        unit = std::make_unique<SimulatorFixture>();
        QVERIFY2(unit->start(QStringLiteral("tcp")), qPrintable(unit->errorString()));
        history = file(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction()));
    }
    // Stops the simulator before the next init starts a new one.
    void cleanup() { unit.reset(); }

    // Each command that reaches the unit is one event; a write is preceded
    // by a backup of what the unit held; a login the unit did not answer is
    // kept too, with its reason.
    void everyCommandKept() {
        // This read is recorded too, so the history starts with a read before the write.
        const QString set = changedSet(QStringLiteral("new.k57"), "novo.apn.net");
        QCOMPARE(cli(reach() << QStringLiteral("--operator") << QStringLiteral("ana")
                             << QStringLiteral("write") << set)
                     .exitCode,
                 0);
        QCOMPARE(cli(reach() << QStringLiteral("status")).exitCode, 0);
        const QList<QJsonObject> kept = events();
        // Newest first: the read from changedSet, then the backup taken automatically before the
        // write, the write, and last the status.
        QCOMPARE(values(kept, "command"), (QStringList{"status", "write", "backup", "read"}));
        QCOMPARE(values(kept, "result"), (QStringList{"ok", "ok", "ok", "ok"}));
        QCOMPARE(kept.at(1).value("operator").toString(), QStringLiteral("ana"));
        QCOMPARE(kept.at(1).value("address").toString(),
                 QStringLiteral("tcp 127.0.0.1:%1").arg(unit->tcpPort()));
        QVERIFY(kept.at(1).value("tool").toString().startsWith(QStringLiteral("quellmar-cli ")));
        QCOMPARE(kept.at(1).value("firmware").toString(), QStringLiteral("2.3.1.0"));
        // Status keeps the unit's counters but no parameter set.
        QVERIFY(kept.at(0).value("counters").toString().contains(QStringLiteral("Restarts")));
        QVERIFY(kept.at(0).value("parameters").toString().isEmpty());
        // The backup holds what the read saw; the write, what was sent.
        QCOMPARE(kept.at(2).value("parameters"), kept.at(3).value("parameters"));
        QVERIFY(kept.at(1).value("parameters") != kept.at(2).value("parameters"));

        // The unit stops answering; with --retries 0 the login fails on the first try and the
        // program exits with 3.
        unit->faults().silent = true;
        QCOMPARE(cli(reach() << QStringLiteral("--retries") << QStringLiteral("0")
                             << QStringLiteral("version"))
                     .exitCode,
                 3);
        // The failed login is still recorded, as the newest event, with the exit code and the
        // reason text.
        const QJsonObject login = events().first();
        QCOMPARE(login.value("command").toString(), QStringLiteral("login"));
        QCOMPARE(login.value("result").toString(), QStringLiteral("failed"));
        QCOMPARE(login.value("exit").toInt(), 3);
        QVERIFY2(login.value("reason").toString().contains(QStringLiteral("nenhuma resposta")),
                 qPrintable(login.value("reason").toString()));

        // Without --unit, the history lists its units, one line each, with the address and the
        // latest event; the firmware comes from earlier events because the failed login learned
        // none.
        const CliRun units = cli({QStringLiteral("history"), QStringLiteral("--history"), history});
        QCOMPARE(units.exitCode, 0);
        QVERIFY2(units.out.startsWith(
                     QStringLiteral("id 1: tcp 127.0.0.1:%1; último: ").arg(unit->tcpPort())),
                 qPrintable(units.out));
        QVERIFY2(units.out.contains(QStringLiteral(" login failed; firmware 2.3.1.0")),
                 qPrintable(units.out));
    }

    // The backup taken before a write puts the unit back as it was: shown
    // masked, exported whole and owner-only, written back.
    void backupRestores() {
        const QString set = changedSet(QStringLiteral("new.k57"), "novo.apn.net");
        // Taken from the simulator before any write, to compare with after the backup is written
        // back.
        const QByteArray before = unit->unit().parameters.value(kApn);
        QCOMPARE(cli(reach() << QStringLiteral("write") << set).exitCode, 0);
        QVERIFY(unit->unit().parameters.value(kApn).startsWith("novo.apn.net"));
        const QList<QJsonObject> kept = events();
        // The event identifiers that show and diff take; the write is newest, the backup just
        // before it.
        const QString write = kept.at(0).value("event").toString();
        const QString backup = kept.at(1).value("event").toString();
        QCOMPARE(kept.at(1).value("command").toString(), QStringLiteral("backup"));

        const CliRun shown = cli({QStringLiteral("history"), QStringLiteral("--history"), history,
                                  QStringLiteral("show"), backup});
        QCOMPARE(shown.exitCode, 0);
        // The password is masked when shown, and its value appears nowhere in the output.
        QVERIFY2(shown.out.contains(QStringLiteral("HwPassword=********\n")),
                 qPrintable(shown.out));
        QVERIFY(!shown.out.contains(QStringLiteral("8073")));

        const CliRun diff = cli({QStringLiteral("history"), QStringLiteral("--history"), history,
                                 QStringLiteral("diff"), backup, write});
        // diff exits with 1 when the two sets differ, and each changed parameter shows its older
        // value first, then the newer one.
        QCOMPARE(diff.exitCode, 1);
        QVERIFY2(diff.out.contains(QStringLiteral(
                     "* Parâmetros da Conexão 1 - APN (Access Point Name): apn.exemplo.com.br | "
                     "novo.apn.net")),
                 qPrintable(diff.out));

        // Exported with --out, the backup is written unmasked so it can be written back to the
        // unit.
        const QString restore = file(QStringLiteral("restore.k57"));
        QCOMPARE(cli({QStringLiteral("history"), QStringLiteral("--history"), history,
                      QStringLiteral("show"), backup, QStringLiteral("--out"), restore})
                     .exitCode,
                 0);
        // The exported file must not be readable by group or others, as it holds the password.
        QCOMPARE(QFile::permissions(restore) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // Writing the export back through reach() restores the unit's APN to the value it held
        // before the first write.
        QCOMPARE(cli(reach() << QStringLiteral("write") << restore).exitCode, 0);
        QCOMPARE(unit->unit().parameters.value(kApn), before);
    }

    // Kept out on request: --no-history keeps nothing, --no-backup no backup
    // (and the write says it went without one).
    void keptOutOnRequest() {
        const QString set = changedSet(QStringLiteral("new.k57"), "novo.apn.net");
        QCOMPARE(cli(reach() << QStringLiteral("write") << QStringLiteral("--no-backup") << set)
                     .exitCode,
                 0);
        // Only the read from changedSet and the write: --no-backup left out the backup event.
        QCOMPARE(values(events(), "command"), (QStringList{"write", "read"}));
        QCOMPARE(values(events(), "reason").first(),
                 QStringLiteral("gravado sem cópia de segurança (--no-backup)"));
        // --history PATH becomes --no-history: the option is swapped in place, then its path
        // removed.
        QStringList words = reach();
        words.replace(words.indexOf(QStringLiteral("--history")), QStringLiteral("--no-history"));
        words.removeAll(history);
        QCOMPARE(cli(words << QStringLiteral("version")).exitCode, 0);
        // Still two events, so the version run recorded nothing.
        QCOMPARE(events().size(), 2);
        const CliRun missing = cli({QStringLiteral("history"), QStringLiteral("--history"),
                                    file(QStringLiteral("none.sqlite"))});
        // Asking for a history file that does not exist exits with 2 and does not create it.
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(!QFile::exists(file(QStringLiteral("none.sqlite"))));
    }

    // A write's new identifier is remembered: a later run on the same line
    // finds the unit under it after its reset, with no list to say so.
    void newIdentifierFollowedAcrossRuns() {
        const QString list = file(QStringLiteral("list.csv"));
        const QString set = file(QStringLiteral("unit.k57"));
        QCOMPARE(cli(reach() << QStringLiteral("read") << QStringLiteral("--out") << set).exitCode,
                 0);
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One unit in the list, with a NewId column asking the write to give it identifier 22.
        f.write(QStringLiteral("id,host,port,password,file,NewId\n1,127.0.0.1,%1,8073,%2,22\n")
                    .arg(unit->tcpPort())
                    .arg(set)
                    .toUtf8());
        f.close();
        QCOMPARE(
            cli({QStringLiteral("--units"), list, QStringLiteral("--wait"), QStringLiteral("0.2"),
                 QStringLiteral("--history"), history, QStringLiteral("write")})
                .exitCode,
            0);
        // The write records 22 as pending, since the unit takes the new identifier only after it
        // restarts.
        QCOMPARE(events().first().value("pendingId").toString(), QStringLiteral("22"));
        // The unit restarts (power cycled) and answers only to 22 from now on.
        unit->unit().identifier = 22;
        // Still asked for id 1, the program finds the unit under 22 from the pending identifier in
        // the history, and says so on standard error.
        const CliRun version = cli(reach() << QStringLiteral("version"));
        QVERIFY2(version.exitCode == 0, qPrintable(version.out + version.err));
        QVERIFY2(version.err.contains(QStringLiteral("A unidade respondeu como id 22.")),
                 qPrintable(version.err));
        // The version run is recorded under the new identifier 22.
        QCOMPARE(events(QStringLiteral("22")).first().value("result").toString(),
                 QStringLiteral("ok"));
    }

    // The runs of a unit list keep their events at once, none lost, each
    // naming the batch its record names.
    void batchRunsLoseNothing() {
        // Thirty-two simulated units, each on its own port, all with id 1.
        std::vector<std::unique_ptr<SimulatorFixture>> units(32);
        QString rows = QStringLiteral("id,host,port,password\n");
        for (auto& u : units) {
            u = std::make_unique<SimulatorFixture>();
            QVERIFY(u->start(QStringLiteral("tcp")));
            rows += QStringLiteral("1,127.0.0.1,%1,8073\n").arg(u->tcpPort());
        }
        const QString list = file(QStringLiteral("fleet.csv"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rows.toUtf8());
        f.close();
        const QString results = file(QStringLiteral("fleet.jsonl"));
        // With --jobs 32 all units run together, each recording into the same history file.
        const CliRun run = cli({QStringLiteral("--units"), list, QStringLiteral("--jobs"),
                                QStringLiteral("32"), QStringLiteral("--results"), results,
                                QStringLiteral("--history"), history, QStringLiteral("version")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // No line of the output mentions the history, so no recording failed or was reported.
        QVERIFY2(!run.out.contains(QStringLiteral("histórico")), qPrintable(run.out));
        QFile record(results);
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The batch named in the first line of the results file; every recorded event must carry
        // the same one.
        const QString batch =
            QJsonDocument::fromJson(record.readLine()).object().value("batch").toString();
        QVERIFY(!batch.isEmpty());
        const QList<QJsonObject> kept = events();
        // All rows use id 1, so events() returns every unit's event: one per unit, none lost to
        // the concurrent writes.
        QCOMPARE(kept.size(), 32);
        QCOMPARE(values(kept, "batch"), QStringList(32, batch));
    }
};

QTEST_MAIN(tst_CliHistory)
#include "tst_clihistory.moc"
