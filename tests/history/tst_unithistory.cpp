// The unit history's store: what it keeps, where, and how it shares its file
// with other processes.
#include "history/UnitHistory.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>

namespace {

// Operator, machine, tool and firmware are fixed, so tests differ only in unit, address, command
// and parameter set.
HistoryEvent eventOf(const QString& unitId, const QString& address, const QString& command,
                     const QByteArray& set = {}) {
    HistoryEvent e;
    e.unitId = unitId;
    e.address = address;
    e.command = command;
    e.result = QStringLiteral("ok");
    e.operatorName = QStringLiteral("ana");
    e.machine = QStringLiteral("bancada-3");
    e.tool = QStringLiteral("quellmar-cli 1.0.0");
    e.firmware = QStringLiteral("2.3.1.0");
    e.parameterSet = set;
    return e;
}

// A second connection of the test's own, beside the store's.
struct RawFile {
    // A second SQLite connection under its own name, so the test can run SQL the store offers no
    // way to. Each live RawFile needs a distinct name, hence "other" in the thread below.
    explicit RawFile(const QString& path, const QString& name = QStringLiteral("raw"))
        : name(name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    // Removes the connection by name when the object goes, so a later RawFile may reuse the name.
    ~RawFile() { QSqlDatabase::removeDatabase(name); }
    bool exec(const QString& sql, QString* error = nullptr) const {
        QSqlQuery q(QSqlDatabase::database(name));
        const bool ok = q.exec(sql);
        if (error)
            *error = q.lastError().text();
        return ok;
    }
    // Returns the first column of the first row, or an invalid QVariant when the query fails or
    // returns nothing.
    QVariant value(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(name));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    QString name;
};

} // namespace

class tst_UnitHistory : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Every test shares the one temporary folder, so each opens its own file name. On failure the
    // fault is logged, so the QVERIFY that follows shows why.
    std::unique_ptr<UnitHistory> open(const QString& name) {
        QString fault;
        std::unique_ptr<UnitHistory> history = OpenUnitHistory(dir.filePath(name), fault);
        if (!history)
            qWarning("%s", qPrintable(fault));
        return history;
    }

private slots:
    // Events come back per unit, newest first; a parameter set is kept once
    // however many events name it, and comes back whole.
    void eventsKeptPerUnit() {
        const std::unique_ptr<UnitHistory> history = open(QStringLiteral("kept.sqlite"));
        QVERIFY(history);
        const QByteArray set = "8073\r\n6185\r\napn.net\r\n";
        HistoryEvent read = eventOf("1", "tcp 10.0.0.5:4001", "read", set);
        HistoryEvent write = eventOf("1", "serial /dev/ttyUSB0", "write", set);
        write.pendingId = QStringLiteral("22");
        HistoryEvent other = eventOf("7", "tcp 10.0.0.5:4001", "firmware");
        other.firmwareAfter = QStringLiteral("2.3.2.0");
        // keep returns a fault only on failure and fills in the event's id and time, hence
        // pointers to the events themselves.
        for (HistoryEvent* e : {&read, &write, &other})
            QVERIFY(!history->keep(*e));
        QVERIFY(read.id != write.id);

        // Only unit 1's events, newest first: write was kept after read.
        const QList<HistoryEvent> events = history->events(QStringLiteral("1"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).command, QStringLiteral("write"));
        QCOMPARE(events.at(0).pendingId, QStringLiteral("22"));
        QCOMPARE(events.at(0).operatorName, QStringLiteral("ana"));
        QCOMPARE(events.at(1).id, read.id);
        QVERIFY(events.at(1).parameterSet.isEmpty()); // listed without their sets
        // Both events name the same set, so their digests match.
        QCOMPARE(events.at(0).parametersDigest, events.at(1).parametersDigest);

        const std::optional<HistoryEvent> whole = history->event(read.id);
        QVERIFY(whole);
        QCOMPARE(whole->parameterSet, set);
        QCOMPARE(whole->at, read.at);
        QVERIFY(!history->event(QStringLiteral("no such event")));
        // One stored set for the two events that name it; the firmware event has none.
        QCOMPARE(RawFile(dir.filePath("kept.sqlite")).value("SELECT count(*) FROM parameter_sets"),
                 QVariant(1));

        // Identifier 1 on two lines is two units: fresh units share the
        // factory identifier.
        const QList<HistoryUnit> units = history->units();
        // Unit 1 over serial, unit 1 over a relay, and unit 7.
        QCOMPARE(units.size(), 3);
        QCOMPARE(units.at(0).unitId, QStringLiteral("1"));
        QCOMPARE(units.at(0).address, QStringLiteral("serial /dev/ttyUSB0"));
        QCOMPARE(units.at(0).last.id, write.id);
        QCOMPARE(units.at(1).address, QStringLiteral("tcp 10.0.0.5:4001"));
        QCOMPARE(units.at(1).last.id, read.id);
        // Unit 7's firmware is the version its event gave after the transfer, not the one before.
        QCOMPARE(units.at(2).firmware, QStringLiteral("2.3.2.0"));
    }

    // It holds what a configuration file holds: made owner-only, in a folder
    // of its own made owner-only.
    void fileIsOwnerOnly() {
        // Neither folder exists yet; opening makes both.
        QVERIFY(open(QStringLiteral("new/folder/history.sqlite")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath("new/folder/history.sqlite")), &st), 0);
        // Only the permission bits are compared, leaving out the file type bits of st_mode.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(dir.filePath("new/folder")), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    // A link, a folder or a pipe where the file should be is refused, never followed.
    void placesRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link") << "link";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "fifo";
    }
    void placesRefused() {
        QFETCH(QString, kind);
        const QString path = dir.filePath(QStringLiteral("place-") + kind);
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(dir.filePath("elsewhere.sqlite"), path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        QString fault;
        // Each refusal must come with a fault text.
        QVERIFY(!OpenUnitHistory(path, fault));
        QVERIFY(!fault.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("elsewhere.sqlite")));
    }

    // A history written by a later program is neither read nor changed.
    void laterSchemaLeftAlone() {
        const QString path = dir.filePath(QStringLiteral("later.sqlite"));
        // A file of the current schema is made first. The raw connection then raises its version
        // inside a scope, so it is closed before the store opens the file again.
        QVERIFY(open(QStringLiteral("later.sqlite")));
        {
            const RawFile raw(path);
            QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version=99")));
        }
        QString fault;
        QVERIFY(!OpenUnitHistory(path, fault));
        QVERIFY2(fault.contains(QStringLiteral("versão mais nova do programa (esquema 99)")),
                 qPrintable(fault));
        // Still 99: the refused open changed nothing.
        QCOMPARE(RawFile(path).value("PRAGMA user_version"), QVariant(99));
    }

    // A history the first release wrote is brought up to date when opened:
    // its units are listed from the events it already holds.
    void firstReleaseFileBroughtUpToDate() {
        // Builds by hand the two tables and the version number the first release wrote, with no
        // list of units. Unit 1 has events on two addresses.
        const QString path = dir.filePath(QStringLiteral("first.sqlite"));
        {
            const RawFile raw(path);
            QVERIFY(raw.exec(QStringLiteral(
                "CREATE TABLE parameter_sets(digest TEXT PRIMARY KEY, text BLOB NOT NULL)")));
            QVERIFY(raw.exec(QStringLiteral(
                "CREATE TABLE events(id TEXT PRIMARY KEY, at TEXT NOT NULL, operator TEXT,"
                " machine TEXT, tool TEXT, address TEXT, unit TEXT NOT NULL, command TEXT NOT NULL,"
                " result TEXT NOT NULL, exit INTEGER, reason TEXT, firmware TEXT, batch TEXT,"
                " parameters TEXT, image TEXT, firmware_after TEXT, counters TEXT,"
                " pending_id TEXT)")));
            QVERIFY(raw.exec(QStringLiteral(
                "INSERT INTO events(id, at, address, unit, command, result, firmware,"
                " firmware_after) VALUES"
                " ('a', '2026-11-02T10:00:00.000Z', 'tcp h:1', '1', 'firmware', 'ok', '2.1.0.0',"
                "  '2.3.1.0'),"
                " ('b', '2026-11-03T10:00:00.000Z', 'tcp h:1', '1', 'status', 'failed', '', ''),"
                " ('c', '2026-11-01T10:00:00.000Z', 'serial /dev/ttyS0', '1', 'read', 'ok',"
                "  '2.1.0.0', '')")));
            QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version=1")));
        }
        const std::unique_ptr<UnitHistory> history = open(QStringLiteral("first.sqlite"));
        QVERIFY(history);
        // Opening moved the file to schema 2.
        QCOMPARE(RawFile(path).value("PRAGMA user_version"), QVariant(2));
        const QList<HistoryUnit> units = history->units();
        QCOMPARE(units.size(), 2);
        QCOMPARE(units.at(0).address, QStringLiteral("serial /dev/ttyS0"));
        // Event b is the newest by time though it failed, so the last event follows the time
        // column, not the result.
        QCOMPARE(units.at(1).last.id, QStringLiteral("b"));
        QCOMPARE(units.at(1).firmware, QStringLiteral("2.3.1.0")); // the last version it gave
        HistoryEvent later = eventOf("1", "tcp h:2", "read");
        QVERIFY(!history->keep(later));
        // A new address makes a third unit, while events for unit 1 span every address: three old
        // ones plus this one.
        QCOMPARE(history->units().size(), 3);
        QCOMPARE(history->events(QStringLiteral("1")).size(), 4);
    }

    // What was kept stays as it was: no event is changed or removed.
    void eventsAppendOnly() {
        const std::unique_ptr<UnitHistory> history = open(QStringLiteral("append.sqlite"));
        QVERIFY(history);
        HistoryEvent e = eventOf("1", "tcp h:1", "read");
        QVERIFY(!history->keep(e));
        const RawFile raw(dir.filePath("append.sqlite"));
        QString error;
        // The refusal comes from the file itself: a connection outside the store cannot change an
        // event either, and it gets the store's message.
        QVERIFY(!raw.exec(QStringLiteral("UPDATE events SET result='failed'"), &error));
        QVERIFY2(error.contains(QStringLiteral("kept as they were")), qPrintable(error));
        QVERIFY(!raw.exec(QStringLiteral("DELETE FROM events")));
        // The event is still there after the refused delete.
        QCOMPARE(history->events(QStringLiteral("1")).size(), 1);
    }

    // Another process in the middle of its write: the event waits its turn
    // and is kept.
    void busyFileWaitedFor() {
        const QString path = dir.filePath(QStringLiteral("busy.sqlite"));
        const std::unique_ptr<UnitHistory> history = open(QStringLiteral("busy.sqlite"));
        QVERIFY(history);
        // held is read only after join, which makes the thread's write visible. holding is read
        // while the thread runs, so it is atomic.
        bool held = false;
        std::atomic<bool> holding{false};
        std::thread other([&] {
            const RawFile raw(path, QStringLiteral("other"));
            // BEGIN IMMEDIATE takes the write lock at once and keeps it for 600 ms, so keep below
            // starts while the file is locked.
            held = raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            raw.exec(QStringLiteral("COMMIT"));
        });
        // Spin until the lock is held, or keep could finish before the other transaction begins.
        while (!holding)
            std::this_thread::yield();
        HistoryEvent e = eventOf("1", "tcp h:1", "read");
        const std::optional<QString> fault = history->keep(e);
        other.join();
        QVERIFY(held);
        // keep must wait out the lock and succeed rather than return a busy fault.
        QVERIFY2(!fault, qPrintable(fault.value_or(QString())));
        QCOMPARE(history->events(QStringLiteral("1")).size(), 1);
    }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(tst_UnitHistory)
#include "tst_unithistory.moc"
