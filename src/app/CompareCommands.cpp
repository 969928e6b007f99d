/*
 * Compares the window's parameter set with what the unit holds, and ties the write-safeguard menu
 * items to the settings. Both comparison paths first close any comparison still open, then read
 * the unit through CompareWithUnit with a TerminalView of the window, and show the rows in a
 * modeless frmCompare that deletes itself when closed. The menu command records its outcome in the
 * window history. The write path instead asks the operator and hands back the unit's set.
 * ConnectWriteSafeguards walks a table of member pointers, so each listed action is ticked from,
 * and saved to, its own safeguard.
 */
#include "CompareCommands.h"

#include "ParameterForm.h"
#include "WindowHistory.h"
#include "config/CompareWithUnit.h"
#include "config/WriteSafeguards.h"
#include "frmCompare.h"
#include "frmTerminal.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QAction>

namespace {

// One comparison is shown at a time, beside the main window; the window
// stays usable.  A new comparison first takes the old one away, so that a
// failed read leaves nothing stale on screen.
void closeComparisons(frmTerminal& w) {
    // findChildren returns a list taken before the loop, and close() on a dialog with
    // WA_DeleteOnClose only schedules its deletion, so closing one does not disturb the iteration.
    for (frmCompare* shown : w.findChildren<frmCompare*>())
        shown->close();
}

frmCompare* showComparison(frmTerminal& w, const QList<FieldComparison>& rows) {
    auto* dialog = new frmCompare(rows, &w);
    // With the window as parent, closeComparisons can find the dialog; WA_DeleteOnClose frees it
    // whether the operator or closeComparisons closes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

// A member pointer lets one constant table name the action on whichever window is passed in.
struct SafeguardEntry {
    QAction* frmTerminal::*item;
    WriteSafeguard safeguard;
};

constexpr SafeguardEntry kSafeguards[] = {
    {&frmTerminal::mnuCompararAntes, WriteSafeguard::CompareBefore},
    {&frmTerminal::mnuVerificarDepois, WriteSafeguard::VerifyAfter},
    {&frmTerminal::mnuCopiaAntes, WriteSafeguard::BackupBefore},
};

} // namespace

void mnuComparar_Click(frmTerminal& w) {
    closeComparisons(w);
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    const UnitComparison comparison = CompareWithUnit(p, view);
    if (comparison.ok)
        showComparison(w, comparison.rows);
    // What the unit held is kept too: the comparison read all of it.
    KeepWindowEvent(p, QStringLiteral("compare"),
                    comparison.ok ? CommandOutcome::Done : CommandOutcome::Failed, view,
                    [&](HistoryEvent& e) {
                        // comparison.unit is recorded only when the read succeeded; a failed
                        // compare keeps no parameter set.
                        if (comparison.ok)
                            e.parameterSet = WindowSetBytes(w, comparison.unit);
                    });
}

std::optional<UnitParameters> ConfirmWriteAfterComparison(frmTerminal& w, const UnitParameters& p) {
    closeComparisons(w);
    TerminalView view(w);
    const UnitComparison comparison = CompareWithUnit(p, view);
    if (!comparison.ok)
        return std::nullopt;
    // The dialog stays on screen while the question is asked. Its title is reused for the prompt,
    // and No is the default button, so simply confirming the box never writes.
    frmCompare* dialog = showComparison(w, comparison.rows);
    const bool write =
        Prompts::MsgBox(QStringLiteral("Gravar estas alterações na unidade?"),
                        Prompts::Buttons::YesNo, Prompts::Icon::Question, dialog->windowTitle(),
                        Prompts::Answer::No) == Prompts::Answer::Yes;
    dialog->close();
    if (!write)
        return std::nullopt;
    // This is the unit's set as read, not p, so the caller gets what the unit held before the
    // write.
    return comparison.unit;
}

void ConnectWriteSafeguards(frmTerminal& w) {
    for (const SafeguardEntry& entry : kSafeguards) {
        QAction* action = w.*entry.item;
        const WriteSafeguard safeguard = entry.safeguard;
        action->setCheckable(true);
        // The tick is set before the connection exists, so this initial state does not fire
        // toggled and save itself back.
        action->setChecked(SafeguardOn(safeguard));
        // The window is the connection context, so the handler goes away with it. A failing
        // SetSafeguard is logged and boxed, while the action keeps the new tick.
        QObject::connect(action, &QAction::toggled, &w, [safeguard](bool on) {
            Attempt(QStringLiteral("SetSafeguard"), ReportVariant::LogAndBox,
                    [&] { SetSafeguard(safeguard, on); });
        });
    }
}
