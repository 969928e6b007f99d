/*
 * Stamps each event of a run with the operator, machine and tool taken once at construction, and
 * with the run's address and unit id. The history is opened lazily, on the first keep or
 * pendingIdentifier. After a failure to open or to write, m_failed stays set and store returns
 * null, so the warning is shown only once.
 */
#include "RunHistory.h"

#include "ConsoleView.h"

RunHistory::RunHistory(const CliOptions& o, const QString& address, ConsoleView& view)
    : m_o(o), m_address(address), m_view(view), m_who(BatchFacts::Now(o.operatorName)) {}

RunHistory::~RunHistory() = default;

HistoryEvent RunHistory::event(const QString& command) const {
    HistoryEvent e;
    e.operatorName = m_who.operatorName;
    e.machine = m_who.machine;
    e.tool = m_who.tool;
    e.address = m_address;
    e.unitId = m_o.id;
    e.command = command;
    // The batch name comes from the environment; a run outside a batch leaves it empty.
    e.batch = qEnvironmentVariable(kBatchVariable);
    return e;
}

UnitHistory* RunHistory::store() {
    // Returns null with --no-history or after any failure; only the first successful call opens
    // the file.
    if (!on() || m_failed)
        return nullptr;
    if (!m_store) {
        QString fault;
        m_store = OpenUnitHistory(
            m_o.historyFile.isEmpty() ? DefaultHistoryPath() : m_o.historyFile, fault);
        if (!m_store) {
            m_failed = true;
            m_view.line(QStringLiteral("quellmar-cli: histórico não gravado: ") + fault);
        }
    }
    return m_store.get();
}

void RunHistory::keep(HistoryEvent event) {
    UnitHistory* history = store();
    if (!history)
        return;
    if (const auto fault = history->keep(event)) {
        m_failed = true;
        m_view.line(QStringLiteral("quellmar-cli: histórico não gravado: ") + *fault);
    }
}

// Scans the events of the current id on this address and uses the first one that carries a pending
// id, in the order events gives them. If that pending id is the current id, the unit is already
// being reached under it. If a later "ok" event on this address exists under the pending id, the
// new id has been taken. For example, after id 7 wrote pending id 12, a later ok run as 12 on the
// same line makes this return empty.
QString RunHistory::pendingIdentifier() {
    UnitHistory* history = store();
    if (!history)
        return {};
    for (const HistoryEvent& e : history->events(m_o.id)) {
        if (e.address != m_address || e.pendingId.isEmpty())
            continue;
        if (e.pendingId == m_o.id)
            return {};
        // Taken once the unit has answered under it.
        for (const HistoryEvent& later : history->events(e.pendingId))
            if (later.address == m_address && later.at > e.at &&
                later.result == QLatin1String("ok"))
                return {};
        return e.pendingId;
    }
    return {};
}
