#pragma once
#include <QString>

#include <initializer_list>

class QWidget;
class frmTerminal;

// The check rules a write applies to the unit parameter set before it sends
// anything.  Each write applies its own subset in its own order.
enum class Rule { R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13 };

// Whether a server address passes: four parts cut at the dots, each part's
// leading number 0 … 255.  Parts need not be digits only (the write's
// conversion catches those); text after a fourth dot is not examined.
bool AddressPasses(const QString& text);

bool RulePasses(const frmTerminal& w, Rule rule);
QString RuleMessage(Rule rule);
// The field the focus goes to when the rule fails.
QWidget* RuleField(const frmTerminal& w, Rule rule);

// Applies the rules in the given order.  The first that fails shows its
// message (OK, application title), moves the focus to its field and gives
// false: the command ends and nothing is sent.
bool CheckFields(frmTerminal& w, std::initializer_list<Rule> rules);
