/*
 * Reads a unit's parameters into a copy of the operator's set and compares the two field by field.
 * After a write, it checks which of the sent fields the unit did not take. CompareWithUnit feeds
 * VerifyWrite, which picks out the rows of the sent fields and tells the operator the result
 * through a message box. ShownDifferences only orders rows for display.
 */
#include "CompareWithUnit.h"

#include "ReadParameters.h"
#include "platform/Prompts.h"

#include <algorithm>

UnitComparison CompareWithUnit(const UnitParameters& mine, CommandView& view) {
    UnitComparison comparison{false, mine, {}};
    const ReadOutcome outcome = ReadParameters(comparison.unit, view);
    // A field left as it was would look equal to the operator's value.
    comparison.ok = outcome.ok && outcome.notChanged.isEmpty();
    if (comparison.ok) {
        // CompareParameters takes the read-back fields as a set, so the read's list is turned into
        // one and any duplicates collapse.
        const QSet<ParameterField> readBack(outcome.readBack.begin(), outcome.readBack.end());
        comparison.rows = CompareParameters(mine, comparison.unit, readBack, outcome.held);
    }
    return comparison;
}

QList<FieldComparison> ShownDifferences(const QList<FieldComparison>& rows) {
    QList<FieldComparison> differing;
    QList<FieldComparison> notRead;
    for (const FieldComparison& row : rows) {
        if (row.differs)
            differing << row;
        else if (!row.readBack)
            notRead << row;
    }
    // Differing rows come first, then the unread ones, each group in the order of rows; a row that
    // differs is never also listed as unread.
    return differing + notRead;
}

namespace {

void reportVerification(const WriteVerification& v, bool anyJudged) {
    if (!v.notTaken.isEmpty())
        Prompts::MsgBox(QStringLiteral("A unidade não gravou: ") +
                            v.notTaken.join(QStringLiteral(", ")),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
    else if (anyJudged)
        Prompts::MsgBox(QStringLiteral("A unidade confirmou todos os campos gravados."),
                        Prompts::Buttons::Ok, Prompts::Icon::Information);
    else
        Prompts::MsgBox(QStringLiteral("O firmware da unidade não lê de volta os campos gravados."),
                        Prompts::Buttons::Ok, Prompts::Icon::Information);
}

} // namespace

WriteVerification VerifyWrite(const UnitParameters& written, const QList<ParameterField>& sent,
                              CommandView& view) {
    const UnitComparison comparison = CompareWithUnit(written, view);
    WriteVerification verification{comparison.ok, {}, {}};
    if (!comparison.ok)
        return verification;
    bool anyJudged = false;
    for (ParameterField field : sent) {
        const auto row =
            std::find_if(comparison.rows.begin(), comparison.rows.end(),
                         [field](const FieldComparison& r) { return r.field == field; });
        // A sent field with no row, or one the firmware does not read back, counts neither as
        // judged nor as not taken.
        if (row == comparison.rows.end() || !row->readBack)
            continue;
        anyJudged = true;
        if (!row->differs)
            continue;
        verification.notTaken << row->caption;
        verification.notTakenRows << *row;
    }
    // anyJudged picks between the two information boxes: every judged field matched, or nothing
    // could be judged at all.
    reportVerification(verification, anyJudged);
    return verification;
}
