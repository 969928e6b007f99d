#include "WriteCommands.h"

#include "CompareCommands.h"
#include "ParameterForm.h"
#include "ReadCommand.h"
#include "UnitMarks.h"
#include "WindowHistory.h"
#include "config/CompareWithUnit.h"
#include "config/ReadParameters.h"
#include "config/WriteParameters.h"
#include "config/WriteSafeguards.h"
#include "frmTerminal.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"

#include <QPushButton>

namespace {

// What the unit holds, kept in the unit history before a write changes it:
// read into a set of its own (never into the form), unless the command has
// just read it.  False when the read failed: nothing is written then.
bool backedUp(frmTerminal& w, TerminalView& view, const UnitParameters& p,
              std::optional<UnitParameters> unit) {
    if (!SafeguardOn(WriteSafeguard::BackupBefore))
        return true;
    if (!unit) {
        UnitParameters read = p;
        const ReadOutcome outcome = ReadParameters(read, view);
        if (!outcome.ok || !outcome.notChanged.isEmpty()) {
            Prompts::MsgBox(QStringLiteral("A leitura de segurança antes da gravação falhou: "
                                           "nada foi gravado."),
                            Prompts::Buttons::Ok, Prompts::Icon::Warning);
            return false;
        }
        unit = read;
    }
    KeepRead(w, view, *unit, QStringLiteral("backup"), true);
    return true;
}

// What the history keeps of a write: nothing when its checks kept it from sending.
CommandOutcome keptOutcome(WriteResult result) {
    switch (result) {
    case WriteResult::Written:
        return CommandOutcome::Done;
    case WriteResult::CheckFailed:
    case WriteResult::ValueRefused:
        return CommandOutcome::NotSent;
    case WriteResult::NotWritten:
        break;
    }
    return CommandOutcome::Failed;
}

// The read after a write, kept as an event of its own: failed when a sent
// field did not take, naming them.
void keepVerification(const UnitParameters& p, const TerminalView& view,
                      const WriteVerification& verification) {
    const bool held = verification.ok && verification.notTaken.isEmpty();
    KeepWindowEvent(p, QStringLiteral("verify"),
                    held ? CommandOutcome::Done : CommandOutcome::Failed, view,
                    [&verification](HistoryEvent& e) {
                        if (!verification.notTaken.isEmpty())
                            e.reason = QStringLiteral("a unidade não guardou: ") +
                                       verification.notTaken.join(QStringLiteral(", "));
                    });
}

// A write leaves the parameter set as it was, so nothing goes back to the
// form; nor does the read that verifies it.
void writeGroup(frmTerminal& w, const UnitParameters& p, WriteGroup group,
                const std::optional<UnitParameters>& unit = std::nullopt) {
    TerminalView view(w);
    CommandConnection connection; // the backup, the write and its read-back
    ReadAsTheUnitTakes(p, connection);
    const WriteOutcome outcome = WriteParameters(
        p, group, view, [&w, &view, &p, &unit] { return backedUp(w, view, p, unit); });
    KeepWindowEvent(p, QStringLiteral("write"), keptOutcome(outcome.result), view,
                    [&w, &outcome](HistoryEvent& e) {
                        if (outcome.result != WriteResult::Written)
                            return;
                        if (!SafeguardOn(WriteSafeguard::BackupBefore))
                            e.reason = kWithoutBackup;
                        e.parameterSet = WindowSetBytes(w, outcome.written);
                        if (outcome.written.newId.trimmed() != e.unitId)
                            e.pendingId = outcome.written.newId.trimmed();
                    });
    if (outcome.result != WriteResult::Written)
        return;
    if (SafeguardOn(WriteSafeguard::VerifyAfter))
        keepVerification(p, view, VerifyWrite(outcome.written, outcome.sent, view));
    // What the unit holds now: known whole after a whole write; after a
    // group's, no longer known for the marks.
    w.lastRead = group == WriteGroup::All ? std::optional(outcome.written) : std::nullopt;
    MarkDifferencesFromUnit(w);
}

void writeGroup(frmTerminal& w, WriteGroup group) {
    writeGroup(w, FormParameters(w), group);
}

} // namespace

void mnuGravar_Click(frmTerminal& w) {
    const UnitParameters p = FormParameters(w);
    std::optional<UnitParameters> unit;
    if (SafeguardOn(WriteSafeguard::CompareBefore)) {
        unit = ConfirmWriteAfterComparison(w, p);
        if (!unit)
            return;
    }
    writeGroup(w, p, WriteGroup::All, unit);
}

void Command1_Click(frmTerminal& w) {
    writeGroup(w, WriteGroup::Servers);
}
void Command2_Click(frmTerminal& w) {
    writeGroup(w, WriteGroup::Identifier);
}
void Command3_Click(frmTerminal& w) {
    writeGroup(w, WriteGroup::SimCard1);
}
void Command4_Click(frmTerminal& w) {
    writeGroup(w, WriteGroup::SimCard2);
}
void Command5_Click(frmTerminal& w) {
    writeGroup(w, WriteGroup::SerialPort);
}

namespace {

struct GroupButton {
    QPushButton* frmTerminal::*button;
    void (*write)(frmTerminal&);
};

constexpr GroupButton kGroupButtons[] = {
    {&frmTerminal::Command1, Command1_Click}, {&frmTerminal::Command2, Command2_Click},
    {&frmTerminal::Command3, Command3_Click}, {&frmTerminal::Command4, Command4_Click},
    {&frmTerminal::Command5, Command5_Click},
};

} // namespace

void ConnectGroupWrites(frmTerminal& w) {
    for (const GroupButton& row : kGroupButtons) {
        auto write = row.write;
        QObject::connect(w.*row.button, &QPushButton::clicked, &w, [&w, write] { write(w); });
    }
}
