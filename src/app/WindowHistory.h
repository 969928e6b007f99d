#pragma once
#include "history/HistoryKeeper.h"
#include "operations/CommandOutcome.h"
#include "unit/UnitParameters.h"

#include <memory>

class CommandConnection;
class TerminalView;
class frmTerminal;

// The unit history as the window's commands keep it: each command that
// reaches a unit keeps its events there, named by the user logged in, this
// machine, the program's version, the connection and the unit's "Id NORVA:".
// A history that cannot be written is told once per run of the program.
std::unique_ptr<HistoryKeeper> WindowHistory(const UnitParameters& p);
// Keeps a command that reached the unit (not one stopped before anything was
// sent, nor one whose form names no unit) as command, fill adding what it knows beyond the result.
// Whether the unit lost requests sent several at once comes from the
// command's connection, when it is still open.
// The versions the unit gave come from view: the first one, and for a
// firmware update the one it came back with.
void KeepWindowEvent(const UnitParameters& p, const QString& command, CommandOutcome outcome,
                     const TerminalView& view, const std::function<void(HistoryEvent&)>& fill = {});
// A unit that once lost requests sent several at once (the history says so)
// is read one request at a time on connection.
void ReadAsTheUnitTakes(const UnitParameters& p, CommandConnection& connection);
// The configuration file's bytes for unit as the form would save it: the
// unit's values with the window's connection settings.
QByteArray WindowSetBytes(const frmTerminal& w, const UnitParameters& unit);
