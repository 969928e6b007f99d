/*
 * Keeps the unit history in one SQLite file through Qt SQL. Open checks for the driver, makes the
 * file owner-only, opens it in write-ahead mode and brings its schema up to kSchema before
 * anything else uses it. Every write, the migration included, goes through written, which wraps
 * the work in one BEGIN IMMEDIATE transaction and retries while another process holds the file.
 * Reads go through selected or the units query; both share the column order of kColumns, which
 * eventOf decodes by position.
 */
#include "SqliteHistory.h"

#include "platform/Digest.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long one statement waits for another process's write to end, and how
// often a transaction that still found the file busy is tried again.
constexpr int kBusyMs = 5000;
// Only a busy BEGIN sleeps before the next try: 20 ms shifted left by the attempt number, so 20,
// 40, 80, 160, 320 and 640 ms over the six attempts.
constexpr int kAttempts = 6;

// The schema, statement by statement, each with the version it belongs to:
// a file at version n gets the statements of the versions after n.
struct SchemaStatement {
    int version;
    const char* sql;
};
// Run in this order, inside one transaction. A new file at user_version 0 gets every statement, a
// version-1 file only the version-2 ones, and a version-2 file none.
const SchemaStatement kMigrations[] = {
    // Events, and the parameter sets they name, each kept once.
    {1, "CREATE TABLE parameter_sets(digest TEXT PRIMARY KEY, text BLOB NOT NULL)"},
    {1, "CREATE TABLE events(id TEXT PRIMARY KEY, at TEXT NOT NULL, operator TEXT,"
        " machine TEXT, tool TEXT, address TEXT, unit TEXT NOT NULL, command TEXT NOT NULL,"
        " result TEXT NOT NULL, exit INTEGER, reason TEXT, firmware TEXT, batch TEXT,"
        " parameters TEXT REFERENCES parameter_sets(digest), image TEXT, firmware_after TEXT,"
        " counters TEXT, pending_id TEXT)"},
    {1, "CREATE INDEX events_by_unit ON events(unit, at)"},
    {1, "CREATE TRIGGER events_kept BEFORE UPDATE ON events"
        " BEGIN SELECT RAISE(ABORT, 'events are kept as they were'); END"},
    {1, "CREATE TRIGGER events_not_removed BEFORE DELETE ON events"
        " BEGIN SELECT RAISE(ABORT, 'events are kept as they were'); END"},
    // The units known, each an identifier on a line, so that the list of
    // units does not read every event; each unit's events found by the index.
    {2, "CREATE TABLE units(unit TEXT NOT NULL, address TEXT NOT NULL,"
        " PRIMARY KEY(unit, address)) WITHOUT ROWID"},
    {2, "INSERT OR IGNORE INTO units SELECT unit, address FROM events WHERE address IS NOT NULL"},
    {2, "CREATE TRIGGER units_known AFTER INSERT ON events"
        " BEGIN INSERT OR IGNORE INTO units VALUES (NEW.unit, NEW.address); END"},
    {2, "CREATE INDEX events_by_line ON events(unit, address, at)"},
    {2, "ALTER TABLE events ADD COLUMN modem TEXT"},
    {2, "ALTER TABLE events ADD COLUMN one_at_a_time INTEGER"},
};

// Must equal the number of names in kColumns and of values bound in keep; selected and units read
// their extra column at this index.
constexpr qsizetype kColumnCount = 20;
const QString kColumns = QStringLiteral(
    "id, at, operator, machine, tool, address, unit, command, result, exit, reason, firmware, "
    "batch, parameters, image, firmware_after, counters, pending_id, modem, one_at_a_time");

bool busy(const QSqlError& error) {
    // SQLITE_BUSY and SQLITE_LOCKED: another process holds the file.
    return error.nativeErrorCode() == QLatin1String("5") ||
           error.nativeErrorCode() == QLatin1String("6");
}

// The file made owner-only before the database opens it, so that it never
// exists readable by others; a link or anything but a file is refused.
std::optional<QString> privateFile(const QString& path) {
    // The folder comes first: the open below creates only the file, not missing folders.
    if (!Paths::MakePrivateFolder(QFileInfo(path).absolutePath()))
        return QStringLiteral("a pasta de %1 não pôde ser criada").arg(path);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps a FIFO
    // at that path from blocking the open. Mode 0600 applies only when the file is created here.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // fstat on the opened descriptor checks the very file that was opened, not whatever the path
    // names later.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return QStringLiteral("%1 não é um arquivo comum").arg(path);
    return std::nullopt;
}

// Every time is stored in one UTC form with milliseconds, so ordering the text column by at also
// orders the events by time.
QString timeText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// Reads columns by position in kColumns order. A NULL exit becomes 0, and a NULL text becomes a
// null QString.
HistoryEvent eventOf(const QSqlQuery& q) {
    HistoryEvent e;
    e.id = q.value(0).toString();
    e.at = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    e.operatorName = q.value(2).toString();
    e.machine = q.value(3).toString();
    e.tool = q.value(4).toString();
    e.address = q.value(5).toString();
    e.unitId = q.value(6).toString();
    e.command = q.value(7).toString();
    e.result = q.value(8).toString();
    e.exitCode = q.value(9).toInt();
    e.reason = q.value(10).toString();
    e.firmware = q.value(11).toString();
    e.batch = q.value(12).toString();
    e.parametersDigest = q.value(13).toString();
    e.imageDigest = q.value(14).toString();
    e.firmwareAfter = q.value(15).toString();
    e.counters = q.value(16).toString();
    e.pendingId = q.value(17).toString();
    e.modem = q.value(18).toString();
    e.oneAtATime = q.value(19).toInt() != 0;
    return e;
}

} // namespace

// Each instance has its own named connection, so several histories can be open in one process
// without sharing a handle.
SqliteHistory::SqliteHistory(const QString& connection)
    : m_connection(connection),
      m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection)) {}

SqliteHistory::~SqliteHistory() {
    m_db.close();
    // The handle is released before removeDatabase, since Qt expects no QSqlDatabase still to
    // refer to a connection it removes.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// On any failure it returns null with fault set to a text naming the path. Nothing is written to
// the file before migrate.
std::unique_ptr<SqliteHistory> SqliteHistory::Open(const QString& path, QString& fault) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        fault = QStringLiteral("falta o driver QSQLITE do Qt (pacote libqt6sql6-sqlite)");
        return nullptr;
    }
    // Done before the driver opens the path, so the driver never creates the file itself with
    // default permissions.
    if (const auto file = privateFile(path)) {
        fault = *file;
        return nullptr;
    }
    // Connection names are numbered per process: the first Open uses suffix 1, the second 2, and
    // so on, even when earlier ones are closed.
    static std::atomic<int> opened{0};
    std::unique_ptr<SqliteHistory> history(
        new SqliteHistory(QStringLiteral("quellmar-history-%1").arg(++opened)));
    history->m_db.setDatabaseName(path);
    // Each statement waits up to kBusyMs for another process's lock before failing as busy;
    // written then decides whether to try again.
    history->m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyMs));
    if (!history->m_db.open()) {
        fault = QStringLiteral("%1: %2").arg(path, history->m_db.lastError().text());
        return nullptr;
    }
    QSqlQuery mode(history->m_db);
    // Write-ahead mode lets readers in other processes go on while one process writes.
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        fault = QStringLiteral("%1: %2").arg(path, mode.lastError().text());
        return nullptr;
    }
    mode.finish(); // a statement still open would keep every transaction from ending
    // A file from a newer schema, or a failed migration, closes the history here and leaves the
    // file as it was.
    if (const auto migrated = history->migrate()) {
        fault = QStringLiteral("%1: %2").arg(path, *migrated);
        return nullptr;
    }
    return history;
}

// All schema statements and the new user_version commit together or roll back together, so a file
// never stays half migrated.
std::optional<QString> SqliteHistory::migrate() {
    return written([this](QString& fault) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
            fault = q.lastError().text();
            return false;
        }
        const int version = q.value(0).toInt();
        q.finish();
        // A newer file is refused before any statement runs, so the file is left untouched.
        if (version > kSchema) {
            fault = QStringLiteral("o histórico é de uma versão mais nova do programa (esquema %1)")
                        .arg(version);
            return false;
        }
        for (const SchemaStatement& statement : kMigrations)
            if (statement.version > version && !q.exec(QString::fromLatin1(statement.sql))) {
                fault = q.lastError().text();
                return false;
            }
        // Only raised, never lowered; a file already at kSchema is not written.
        if (version < kSchema && !q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchema))) {
            fault = q.lastError().text();
            return false;
        }
        return true;
    });
}

// Returns nullopt on commit, or the fault text. A fault set by work is returned at once after
// rollback, without retrying. Busy at BEGIN or COMMIT is retried up to kAttempts times, and the
// last busy text is returned when all attempts fail.
std::optional<QString> SqliteHistory::written(const std::function<bool(QString& fault)>& work) {
    QString fault;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QSqlQuery q(m_db);
        // IMMEDIATE takes the write lock at the start, so contention shows up here, before work
        // runs, rather than midway through the inserts.
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            if (!busy(q.lastError()))
                return q.lastError().text();
            fault = q.lastError().text();
            // On the sixth busy BEGIN it still sleeps 640 ms, then the loop ends and returns the
            // busy text.
            QThread::msleep(20U << attempt);
            continue;
        }
        fault.clear();
        if (work(fault) && q.exec(QStringLiteral("COMMIT")))
            return std::nullopt;
        const QSqlError error = q.lastError();
        // Rolls back whatever work did, so a retry starts over from nothing.
        q.exec(QStringLiteral("ROLLBACK"));
        if (!fault.isEmpty())
            return fault;
        // Any error other than busy, at work or commit, ends the loop without retrying.
        if (!busy(error))
            return error.text();
        fault = error.text();
    }
    return fault;
}

// The id, time and digest are filled in before the transaction and written back into e, so a
// retried attempt reuses them and the caller sees what was stored.
std::optional<QString> SqliteHistory::keep(HistoryEvent& e) {
    if (e.id.isEmpty())
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!e.at.isValid())
        e.at = QDateTime::currentDateTimeUtc();
    // The digest is taken from the set's content, so equal sets share one parameter_sets row.
    if (!e.parameterSet.isEmpty())
        e.parametersDigest = Sha256Text(e.parameterSet);
    return written([this, &e](QString& fault) {
        QSqlQuery q(m_db);
        if (!e.parameterSet.isEmpty()) {
            // OR IGNORE: a set already stored under this digest stays as it is and is not an
            // error.
            q.prepare(
                QStringLiteral("INSERT OR IGNORE INTO parameter_sets(digest, text) VALUES (?, ?)"));
            q.addBindValue(e.parametersDigest);
            q.addBindValue(e.parameterSet);
            if (!q.exec()) {
                fault = q.lastError().text();
                return false;
            }
        }
        q.prepare(
            QStringLiteral("INSERT INTO events(%1) VALUES (%2)")
                .arg(kColumns,
                     QStringList(kColumnCount, QStringLiteral("?")).join(QStringLiteral(", "))));
        // Bound in kColumns order. The address is written as an empty text rather than NULL
        // because units.address is NOT NULL and the insert trigger copies it there. An empty
        // digest becomes NULL so the event refers to no parameter set.
        const QVariantList values = {
            e.id,
            timeText(e.at),
            e.operatorName,
            e.machine,
            e.tool,
            e.address.isNull() ? QStringLiteral("") : e.address, // a unit's line is never NULL
            e.unitId,
            e.command,
            e.result,
            e.exitCode,
            e.reason,
            e.firmware,
            e.batch,
            e.parametersDigest.isEmpty() ? QVariant() : QVariant(e.parametersDigest),
            e.imageDigest,
            e.firmwareAfter,
            e.counters,
            e.pendingId,
            e.modem,
            e.oneAtATime ? 1 : 0};
        for (const QVariant& value : values)
            q.addBindValue(value);
        if (!q.exec()) {
            fault = q.lastError().text();
            return false;
        }
        return true;
    });
}

// The where text goes into the statement as it is; only value is bound, and only when where is not
// empty. A failed query returns an empty list, the same as no match.
QList<HistoryEvent> SqliteHistory::selected(const QString& where, const QString& value,
                                            bool withSet) {
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Every column is prefixed with events. so none is ambiguous next to the joined
    // parameter_sets. Ties in at fall back to rowid, the later insert first.
    q.prepare(
        QStringLiteral("SELECT %1%2 FROM events%3 %4 ORDER BY events.at DESC, events.rowid DESC")
            .arg(QStringLiteral("events.") +
                     QString(kColumns).replace(QStringLiteral(", "), QStringLiteral(", events.")),
                 withSet ? QStringLiteral(", parameter_sets.text") : QString(),
                 withSet ? QStringLiteral(" LEFT JOIN parameter_sets ON "
                                          "parameter_sets.digest = events.parameters")
                         : QString(),
                 where));
    if (!where.isEmpty())
        q.addBindValue(value);
    QList<HistoryEvent> events;
    if (!q.exec())
        return events;
    while (q.next()) {
        events << eventOf(q);
        if (withSet)
            events.last().parameterSet = q.value(kColumnCount).toByteArray();
    }
    return events;
}

// Matches the identifier on every address; parameter sets are not joined.
QList<HistoryEvent> SqliteHistory::events(const QString& unitId) {
    return selected(QStringLiteral("WHERE events.unit = ?"), unitId, false);
}

// id is the primary key, so at most one row is found; the set text is joined in.
std::optional<HistoryEvent> SqliteHistory::event(const QString& id) {
    const QList<HistoryEvent> found = selected(QStringLiteral("WHERE events.id = ?"), id, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<HistoryUnit> SqliteHistory::units() {
    // Each unit's newest event, and the version it last gave, found through
    // the index rather than by reading every event.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const QString columns = QStringLiteral("e.") +
                            QString(kColumns).replace(QStringLiteral(", "), QStringLiteral(", e."));
    // For each units row, the event joined is its newest by (at, rowid). The extra column is the
    // newest non-empty version. For example, an event with firmware_after "1.3" gives "1.3", and
    // one with firmware_after empty and firmware "1.2" gives "1.2".
    q.prepare(
        QStringLiteral("SELECT %1, (SELECT coalesce(nullif(f.firmware_after, ''), f.firmware)"
                       " FROM events f WHERE f.unit = u.unit AND f.address = u.address"
                       " AND (f.firmware_after <> '' OR f.firmware <> '')"
                       " ORDER BY f.at DESC, f.rowid DESC LIMIT 1)"
                       " FROM units u JOIN events e ON e.rowid = (SELECT l.rowid FROM events l"
                       " WHERE l.unit = u.unit AND l.address = u.address"
                       " ORDER BY l.at DESC, l.rowid DESC LIMIT 1)")
            .arg(columns));
    QList<HistoryUnit> units;
    if (!q.exec())
        return units;
    while (q.next()) {
        const HistoryEvent last = eventOf(q);
        units << HistoryUnit{last.unitId, last.address, last, q.value(kColumnCount).toString()};
    }
    // Identifiers are compared as integers, so "10" comes after "9". A non-numeric identifier
    // counts as 0, and the address breaks ties.
    std::sort(units.begin(), units.end(), [](const HistoryUnit& a, const HistoryUnit& b) {
        return std::pair(a.unitId.toInt(), a.address) < std::pair(b.unitId.toInt(), b.address);
    });
    return units;
}

// An empty variable counts as not set.
QString DefaultHistoryPath() {
    const QString chosen = qEnvironmentVariable("QUELLMAR_HISTORY");
    return chosen.isEmpty() ? Paths::DataFolder() + QStringLiteral("/history.sqlite") : chosen;
}

// Hands back the SQLite store behind the UnitHistory interface, with fault set as Open sets it.
std::unique_ptr<UnitHistory> OpenUnitHistory(const QString& path, QString& fault) {
    return SqliteHistory::Open(path, fault);
}
