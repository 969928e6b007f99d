/*
 * Reads the unit's parameters into the main window and records the read. mnuLer_Click starts from
 * the values the form holds and reads over them through a command connection. KeepRead then stores
 * the read in the unit history, and the result is shown with the fields that differ from the unit
 * marked. Only a read that succeeded, with nothing left in notChanged, replaces the window's last
 * read.
 */
#include "ReadCommand.h"

#include "ParameterForm.h"
#include "UnitMarks.h"
#include "WindowHistory.h"
#include "config/ReadParameters.h"
#include "frmTerminal.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "unit/ParameterDiff.h"

namespace {

// Said once after the read: the fields named show less than the unit holds.
void tellTextsNotShownInFull(const QList<ParameterField>& fields) {
    const QString message = TextsNotShownMessage(fields);
    if (!message.isEmpty())
        Prompts::MsgBox(message, Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

} // namespace

void mnuLer_Click(frmTerminal& w) {
    TerminalView view(w);
    UnitParameters p = FormParameters(w);
    ReadOutcome outcome;
    {
        // The connection lives only inside this block, so the read and its history entry happen
        // while it is open.
        CommandConnection connection; // closed before the messages below
        ReadAsTheUnitTakes(p, connection);
        outcome = ReadParameters(p, view);
        KeepRead(w, view, p, QStringLiteral("read"), outcome.ok && outcome.notChanged.isEmpty());
    }
    ShowParameters(w, p);
    // A failed or partial read leaves w.lastRead as it was, though its decoded fields are still
    // shown.
    if (outcome.ok && outcome.notChanged.isEmpty())
        w.lastRead = p;
    MarkDifferencesFromUnit(w);
    tellTextsNotShownInFull(TextsNotShownInFull(p, outcome.held));
}

void KeepRead(const frmTerminal& w, const TerminalView& view, const UnitParameters& unit,
              const QString& command, bool ok) {
    // A failed read is kept without a parameter set, because the callback fills one only when ok
    // is true.
    KeepWindowEvent(unit, command, ok ? CommandOutcome::Done : CommandOutcome::Failed, view,
                    [&](HistoryEvent& e) {
                        if (ok)
                            e.parameterSet = WindowSetBytes(w, unit);
                    });
}
