#pragma once
#include "unit/UnitParameters.h"

#include <QString>

#include <optional>
#include <vector>

class CommandView;

// The check rules a write applies to the unit parameter set before it sends
// anything.  Each write applies its own subset in its own order.
enum class Rule { R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13 };

// Whether a server address passes: four parts cut at the dots, each part's
// leading number 0 … 255.  Parts need not be digits only (the write's
// conversion catches those); text after a fourth dot is not examined.
bool AddressPasses(const QString& text);

bool RulePasses(const UnitParameters& p, Rule rule);
QString RuleMessage(Rule rule);
// The field the focus goes to when the rule fails.
ParameterField RuleField(Rule rule);

// A rule that failed: what the operator is told and where the focus goes.
struct RuleFailure {
    Rule rule;
    QString message;
    ParameterField field;
};

// Applies the rules in the given order and gives the first that fails, or
// none.  While the unit takes host names the address rules R6 and R8 are
// skipped: a host name is no dotted address.
std::optional<RuleFailure> FirstFailedRule(const UnitParameters& p, const std::vector<Rule>& rules,
                                           bool hostNames);

// How a failed rule ends a command: its message (OK, application title), then
// the focus to its field.
void ShowRuleFailure(const RuleFailure& failure, CommandView& view);
