#pragma once
#include "UnitHistory.h"

#include <QSqlDatabase>

#include <functional>

// The unit history in one embedded database file.  Many processes keep
// events at once (the runs of a unit list): the file is in write-ahead mode,
// every write is one transaction that takes the write lock at its start, and
// a busy file is waited for, then tried again a bounded number of times.
class SqliteHistory final : public UnitHistory {
public:
    static std::unique_ptr<SqliteHistory> Open(const QString& path, QString& fault);
    ~SqliteHistory() override;
    SqliteHistory(const SqliteHistory&) = delete;
    SqliteHistory& operator=(const SqliteHistory&) = delete;

    std::optional<QString> keep(HistoryEvent& event) override;
    QList<HistoryUnit> units() override;
    QList<HistoryEvent> events(const QString& unitId) override;
    std::optional<HistoryEvent> event(const QString& id) override;

    // The schema this program writes; a file at a later one is not touched.
    static constexpr int kSchema = 2;

private:
    explicit SqliteHistory(const QString& connection);
    std::optional<QString> migrate();
    // Runs work inside BEGIN IMMEDIATE … COMMIT, again while the file is busy.
    std::optional<QString> written(const std::function<bool(QString& fault)>& work);
    QList<HistoryEvent> selected(const QString& where, const QString& value, bool withSet);

    QString m_connection;
    QSqlDatabase m_db;
};
