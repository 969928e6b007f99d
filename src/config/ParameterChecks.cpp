/*
 * Holds the write checks as one table of thirteen rows, each pairing a rule with its test on the
 * parameter set, the operator's message and the field to focus. The public lookups reach a row by
 * the rule's enum value, so rows must stay in enum order. FirstFailedRule walks a caller's rule
 * list through those lookups and stops at the first failure, and ShowRuleFailure turns that result
 * into a message box and a focus move. The address check cuts addresses with the same AddressParts
 * the encoder uses, so check and write split a text alike.
 */
#include "ParameterChecks.h"

#include "ParameterEncoding.h"

#include "link/Failure.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandView.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// A text that reads as a number as a whole; a number too large for an integer still is one.
bool readsAsNumber(const QString& text) {
    try {
        WholeNumber(text, INT_MIN, INT_MAX);
        return true;
    } catch (const Failure& f) {
        // Only a type mismatch means the text is no number; any other failure, such as a value
        // beyond the int range, still counts as one.
        return f.number() != static_cast<int>(FailureNumber::TypeMismatch);
    }
}

bool portPasses(const QString& text) {
    // Port 0 fails while 1 and 65535 pass; the comparison is on the double, so a fractional value
    // such as 0.5 also passes.
    const double port = LeadingNumber(text);
    return port > 0 && port <= 65535;
}

// An optional field passes empty.
bool emptyOr(const QString& text, bool (*passes)(const QString&)) {
    // Lets R8 and R9 accept an empty secondary server while still checking a filled one with the
    // same test as R6 and R7.
    return text.isEmpty() || passes(text);
}

using F = ParameterField;
using P = const UnitParameters&;

struct RuleRow {
    Rule rule;
    bool (*passes)(P);
    const char* message;
    ParameterField field;
};

// Row n must hold rule R(n+1): row() indexes by the enum value, so reordering rows or enum entries
// pairs a rule with another's test, message and field.
const std::array<RuleRow, 13> kRules = {{
    {Rule::R1, [](P p) { return !p.hwPassword.isEmpty(); }, "Preencha o campo Senha!",
     F::HwPassword},
    {Rule::R2, [](P p) { return !p.newId.isEmpty(); }, "Preencha campo ID do Hardware!", F::NewId},
    {Rule::R3, [](P p) { return !p.id.isEmpty(); }, "Preencha campo ID NORVA!", F::Id},
    {Rule::R4, [](P p) { return p.pin.size() == 4 && readsAsNumber(p.pin); }, "Campo PIN invalido!",
     F::PIN},
    {Rule::R5, [](P p) { return !p.apn.isEmpty(); }, "Preencha campo APN!", F::APN},
    {Rule::R6, [](P p) { return AddressPasses(p.ip); }, "Campo IP incorreto!", F::IP},
    {Rule::R7, [](P p) { return portPasses(p.port); }, "Porta remota incorreta!", F::Port},
    {Rule::R8, [](P p) { return emptyOr(p.ip2, AddressPasses); }, "Campo IP secundário incorreto!",
     F::IP2},
    {Rule::R9, [](P p) { return emptyOr(p.port2, portPasses); },
     "Porta remota secundária incorreta!", F::Port2},
    {Rule::R10, [](P p) { return p.speed >= 0; },
     "Selecione uma velocidade para porta serial do hardware!", F::Speed},
    {Rule::R11, [](P p) { return p.parity() >= 0; },
     "Selecione uma paridade para porta serial do hardware!", F::Parity},
    {Rule::R12, [](P p) { return !p.tmpAutentica.isEmpty(); },
     "Configure o tempo de autenticação do hardware!", F::TmpAutentica},
    {Rule::R13, [](P p) { return !p.delay.isEmpty(); }, "Configure o delay entre bytes!", F::Delay},
}};

const RuleRow& row(Rule rule) {
    // at() throws std::out_of_range for a value beyond the 13 rows instead of reading past the
    // array.
    return kRules.at(static_cast<std::size_t>(rule));
}

} // namespace

bool AddressPasses(const QString& text) {
    // Cut at the same positions as the address the write sends; a missing dot fails here.
    QStringList parts;
    // The cut runs with silent reporting; when it does not succeed, as for "10.0.1" with a dot
    // missing, the address fails without a box.
    if (!Attempt(QString(), ReportVariant::Silent, [&] { parts = AddressParts(text); }))
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        const double value = LeadingNumber(part);
        return value >= 0 && value <= 255;
    });
}

bool RulePasses(const UnitParameters& p, Rule rule) {
    return row(rule).passes(p);
}

QString RuleMessage(Rule rule) {
    return QString::fromUtf8(row(rule).message);
}

ParameterField RuleField(Rule rule) {
    return row(rule).field;
}

std::optional<RuleFailure> FirstFailedRule(const UnitParameters& p, const std::vector<Rule>& rules,
                                           bool hostNames) {
    for (Rule rule : rules) {
        // With host names on, R6 and R8 cannot fail, even on an empty IP; the other rules keep the
        // caller's order.
        if (hostNames && (rule == Rule::R6 || rule == Rule::R8))
            continue;
        if (!RulePasses(p, rule))
            return RuleFailure{rule, RuleMessage(rule), RuleField(rule)};
    }
    return std::nullopt;
}

void ShowRuleFailure(const RuleFailure& failure, CommandView& view) {
    Prompts::MsgBox(failure.message);
    view.focusField(failure.field);
}
