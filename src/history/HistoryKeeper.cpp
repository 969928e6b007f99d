/*
 * Fills events from a template and keeps them in a unit history that is opened on first use. Every
 * method reaches the history through store. An open or keep fault closes the history for good and
 * reports its message once through tell, and later calls then do nothing.
 */
#include "HistoryKeeper.h"

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

HistoryKeeper::HistoryKeeper(const QString& path, HistoryEvent base,
                             std::function<void(const QString&)> tell)
    : m_path(path), m_base(std::move(base)), m_tell(std::move(tell)) {}

HistoryKeeper::~HistoryKeeper() = default;

HistoryEvent HistoryKeeper::event(const QString& command) const {
    HistoryEvent e = m_base;
    e.command = command;
    return e;
}

void HistoryKeeper::fail(const QString& fault) {
    m_failed = true;
    m_store.reset();
    if (m_tell)
        m_tell(fault);
}

UnitHistory* HistoryKeeper::store() {
    if (!on() || m_failed)
        return nullptr;
    if (!m_store) {
        QString fault;
        m_store = OpenUnitHistory(m_path, fault);
        if (!m_store)
            fail(fault);
    }
    return m_store.get();
}

void HistoryKeeper::keep(HistoryEvent event) {
    if (UnitHistory* history = store())
        if (const auto fault = history->keep(event))
            fail(*fault);
}

QString HistoryKeeper::pendingIdentifier() {
    UnitHistory* history = store();
    if (!history)
        return {};
    const QString& id = m_base.unitId;
    // Stops at the first event on this line that carries a pending identifier. It reports none if
    // that identifier is the current one, or if a later "ok" event on the same line was kept under
    // it.
    for (const HistoryEvent& e : history->events(id)) {
        if (e.address != m_base.address || e.pendingId.isEmpty())
            continue;
        if (e.pendingId == id)
            return {};
        // Taken once the unit has answered under it.
        for (const HistoryEvent& later : history->events(e.pendingId))
            if (later.address == m_base.address && later.at > e.at &&
                later.result == QLatin1String("ok"))
                return {};
        return e.pendingId;
    }
    return {};
}

bool HistoryKeeper::readOneAtATime() {
    UnitHistory* history = store();
    if (!history)
        return false;
    const QList<HistoryEvent> events = history->events(m_base.unitId);
    // A single event on this line with oneAtATime set keeps the unit one-at-a-time.
    return std::any_of(events.begin(), events.end(), [this](const HistoryEvent& e) {
        return e.address == m_base.address && e.oneAtATime;
    });
}

QString ResultWord(bool ok, bool interrupted) {
    if (interrupted)
        return QStringLiteral("interrupted");
    return ok ? QStringLiteral("ok") : QStringLiteral("failed");
}

QString LoginName() {
    // LOGNAME comes first, then USER. If both are empty, the effective user's password entry is
    // used, and an unknown user leaves the name empty.
    QString name = qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER"));
    if (name.isEmpty())
        if (const passwd* user = ::getpwuid(::geteuid()))
            name = QString::fromLocal8Bit(user->pw_name);
    return name;
}
