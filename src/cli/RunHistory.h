#pragma once
#include "CliOptions.h"
#include "UnitRecord.h"
#include "history/UnitHistory.h"

class ConsoleView;

// The unit history as one command-line run keeps it: every event names who
// ran it, where and with which tool, and the unit it reached.  Keeping never
// fails the command: a history that cannot be written is told once on
// standard error and the command goes on.
class RunHistory {
public:
    RunHistory(const CliOptions& o, const QString& address, ConsoleView& view);
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;
    ~RunHistory();

    // False with --no-history.
    bool on() const { return !m_o.noHistory; }
    // An event of this run for command, the rest to be filled in.
    HistoryEvent event(const QString& command) const;
    void keep(HistoryEvent event);
    // The new identifier a write on this line sent the unit and that no
    // event under it has shown taken yet; empty when none.
    QString pendingIdentifier();

private:
    UnitHistory* store();

    const CliOptions& m_o;
    const QString m_address;
    ConsoleView& m_view;
    const BatchFacts m_who;
    std::unique_ptr<UnitHistory> m_store;
    bool m_failed = false;
};

// The batch a unit's run belongs to, handed over by the batch in the run's environment.
inline constexpr char kBatchVariable[] = "QUELLMAR_BATCH";
