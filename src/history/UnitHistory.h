#pragma once
#include "HistoryEvent.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The unit history: every command that reached a unit, kept per unit.  The
// callers see only this; the store behind it (an embedded database file
// today) can change without touching them.
class UnitHistory {
public:
    virtual ~UnitHistory() = default;
    // Keeps the event (its id and time are given when empty, its parameter
    // set once per content); a fault text when it could not be kept.
    virtual std::optional<QString> keep(HistoryEvent& event) = 0;
    // Every unit (an identifier on a line address), by identifier, then address.
    virtual QList<HistoryUnit> units() = 0;
    // The events of one identifier on every line, newest first, without
    // their parameter sets.
    virtual QList<HistoryEvent> events(const QString& unitId) = 0;
    // One event whole, its parameter set included.
    virtual std::optional<HistoryEvent> event(const QString& id) = 0;
};

// Where the history is: QUELLMAR_HISTORY, else
// $XDG_DATA_HOME/Quellmar/history.sqlite.
QString DefaultHistoryPath();
// The history at path, made (owner-only, in an owner-only folder) when it is
// not there yet; none and fault set when it cannot be opened.
std::unique_ptr<UnitHistory> OpenUnitHistory(const QString& path, QString& fault);
