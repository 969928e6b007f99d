#include "WriteCommands.h"

#include "CompareCommands.h"
#include "ParameterForm.h"
#include "config/CompareWithUnit.h"
#include "config/WriteParameters.h"
#include "config/WriteSafeguards.h"
#include "frmTerminal.h"

#include <QPushButton>

namespace {

// A write leaves the parameter set as it was, so nothing goes back to the
// form; nor does the read that verifies it.
void writeGroup(frmTerminal& w, const UnitParameters& p, WriteGroup group) {
    TerminalView view(w);
    const WriteOutcome outcome = WriteParameters(p, group, view);
    if (outcome.result == WriteResult::Written && SafeguardOn(WriteSafeguard::VerifyAfter))
        VerifyWrite(outcome.written, outcome.sent, view);
}

void writeGroup(frmTerminal& w, WriteGroup group) {
    writeGroup(w, FormParameters(w), group);
}

} // namespace

void mnuGravar_Click(frmTerminal& w) {
    const UnitParameters p = FormParameters(w);
    if (SafeguardOn(WriteSafeguard::CompareBefore) && !ConfirmWriteAfterComparison(w, p))
        return;
    writeGroup(w, p, WriteGroup::All);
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
