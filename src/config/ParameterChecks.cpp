#include "ParameterChecks.h"

#include "ParameterEncoding.h"

#include "app/frmTerminal.h"
#include "link/Failure.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <climits>

namespace {

bool notEmpty(const QLineEdit* field) {
    return !field->text().isEmpty();
}

// A text that reads as a number as a whole; a number too large for an integer still is one.
bool readsAsNumber(const QString& text) {
    try {
        WholeNumber(text, INT_MIN, INT_MAX);
        return true;
    } catch (const Failure& f) {
        return f.number() != static_cast<int>(FailureNumber::TypeMismatch);
    }
}

bool portPasses(const QString& text) {
    const double port = LeadingNumber(text);
    return port > 0 && port <= 65535;
}

struct RuleRow {
    Rule rule;
    bool (*passes)(const frmTerminal&);
    const char* message;
    QWidget* (*field)(const frmTerminal&);
};

const std::array<RuleRow, 13> kRules = {{
    {Rule::R1, [](const frmTerminal& w) { return notEmpty(w.txtHwPassword); },
     "Preencha o campo Senha!", [](const frmTerminal& w) -> QWidget* { return w.txtHwPassword; }},
    {Rule::R2, [](const frmTerminal& w) { return notEmpty(w.txtNewId); },
     "Preencha campo ID do Hardware!", [](const frmTerminal& w) -> QWidget* { return w.txtNewId; }},
    {Rule::R3, [](const frmTerminal& w) { return notEmpty(w.txtId); }, "Preencha campo ID NORVA!",
     [](const frmTerminal& w) -> QWidget* { return w.txtId; }},
    {Rule::R4,
     [](const frmTerminal& w) {
         return w.txtPIN->text().size() == 4 && readsAsNumber(w.txtPIN->text());
     },
     "Campo PIN invalido!", [](const frmTerminal& w) -> QWidget* { return w.txtPIN; }},
    {Rule::R5, [](const frmTerminal& w) { return notEmpty(w.txtAPN); }, "Preencha campo APN!",
     [](const frmTerminal& w) -> QWidget* { return w.txtAPN; }},
    {Rule::R6, [](const frmTerminal& w) { return AddressPasses(w.txtIP->text()); },
     "Campo IP incorreto!", [](const frmTerminal& w) -> QWidget* { return w.txtIP; }},
    {Rule::R7, [](const frmTerminal& w) { return portPasses(w.txtPort->text()); },
     "Porta remota incorreta!", [](const frmTerminal& w) -> QWidget* { return w.txtPort; }},
    {Rule::R8,
     [](const frmTerminal& w) {
         return w.txtIP2->text().isEmpty() || AddressPasses(w.txtIP2->text());
     },
     "Campo IP secundário incorreto!", [](const frmTerminal& w) -> QWidget* { return w.txtIP2; }},
    {Rule::R9,
     [](const frmTerminal& w) {
         return w.txtPort2->text().isEmpty() || portPasses(w.txtPort2->text());
     },
     "Porta remota secundária incorreta!",
     [](const frmTerminal& w) -> QWidget* { return w.txtPort2; }},
    {Rule::R10, [](const frmTerminal& w) { return w.cboSpeed->currentIndex() >= 0; },
     "Selecione uma velocidade para porta serial do hardware!",
     [](const frmTerminal& w) -> QWidget* { return w.cboSpeed; }},
    {Rule::R11, [](const frmTerminal& w) { return w.cboParity->currentIndex() >= 0; },
     "Selecione uma paridade para porta serial do hardware!",
     [](const frmTerminal& w) -> QWidget* { return w.cboParity; }},
    {Rule::R12, [](const frmTerminal& w) { return notEmpty(w.txtTmpAutentica); },
     "Configure o tempo de autenticação do hardware!",
     [](const frmTerminal& w) -> QWidget* { return w.txtTmpAutentica; }},
    {Rule::R13, [](const frmTerminal& w) { return notEmpty(w.txtDelay); },
     "Configure o delay entre bytes!", [](const frmTerminal& w) -> QWidget* { return w.txtDelay; }},
}};

const RuleRow& row(Rule rule) {
    return kRules.at(static_cast<std::size_t>(rule));
}

} // namespace

bool AddressPasses(const QString& text) {
    // Cut at the same positions as the address the write sends; a missing dot fails here.
    QStringList parts;
    if (!Attempt(QString(), ReportVariant::Silent, [&] { parts = AddressParts(text); }))
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        const double value = LeadingNumber(part);
        return value >= 0 && value <= 255;
    });
}

bool RulePasses(const frmTerminal& w, Rule rule) {
    return row(rule).passes(w);
}

QString RuleMessage(Rule rule) {
    return QString::fromUtf8(row(rule).message);
}

QWidget* RuleField(const frmTerminal& w, Rule rule) {
    return row(rule).field(w);
}

bool CheckFields(frmTerminal& w, std::initializer_list<Rule> rules) {
    for (Rule rule : rules) {
        if (RulePasses(w, rule))
            continue;
        Prompts::MsgBox(RuleMessage(rule));
        RuleField(w, rule)->setFocus();
        return false;
    }
    return true;
}
