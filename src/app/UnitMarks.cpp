/*
 * Tints each compared parameter field whose form value differs from the last read of the unit and
 * puts the unit's value in its tooltip. ConnectUnitMarks re-runs the check on every text, list or
 * check-box change.
 */
#include "UnitMarks.h"

#include "ParameterForm.h"
#include "ParameterWindowRules.h"
#include "frmTerminal.h"
#include "unit/ParameterDiff.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace {

// Dynamic property that holds a field's own tooltip from before its first mark.
const char* const kOwnToolTip = "quellmarOwnToolTip";

// The own tooltip is saved only once, so each mark rebuilds the tooltip from it and marks never
// stack.
void mark(QWidget* field, const std::optional<QString>& unitValue) {
    if (!field->property(kOwnToolTip).isValid())
        field->setProperty(kOwnToolTip, field->toolTip());
    const QString own = field->property(kOwnToolTip).toString();
    if (!unitValue) {
        // An unmarked field returns to the default palette and its own tooltip.
        field->setPalette(QPalette());
        field->setToolTip(own);
        return;
    }
    QPalette tinted = field->palette();
    tinted.setColor(QPalette::Base, QColor(0xff, 0xf1, 0xb8));
    tinted.setColor(QPalette::Button, QColor(0xff, 0xf1, 0xb8));
    field->setPalette(tinted);
    const QString told = QStringLiteral("Na unidade: %1").arg(*unitValue);
    // E.g. own tooltip "Porta" and unit value 80 give "Porta\nNa unidade: 80".
    field->setToolTip(own.isEmpty() ? told : own + QLatin1Char('\n') + told);
}

} // namespace

void MarkDifferencesFromUnit(frmTerminal& w) {
    const UnitParameters form = FormParameters(w);
    for (ParameterField field : ComparedFields()) {
        QWidget* widget = FieldWidget(w, field);
        if (!widget)
            continue;
        // Values are compared in plain form, but the tooltip shows ShownValue; without a read,
        // nothing differs and every field is unmarked.
        const bool differs =
            w.lastRead && PlainValue(form, field) != PlainValue(*w.lastRead, field);
        mark(widget, differs ? std::optional(ShownValue(*w.lastRead, field)) : std::nullopt);
    }
}

void ConnectUnitMarks(frmTerminal& w) {
    auto remark = [&w] { MarkDifferencesFromUnit(w); };
    for (QLineEdit* field : ParameterTextFields(w))
        QObject::connect(field, &QLineEdit::textChanged, &w, remark);
    for (QComboBox* list : {w.cboSpeed, w.cboParity})
        QObject::connect(list, &QComboBox::currentIndexChanged, &w, remark);
    for (QCheckBox* box : {w.ckStopBit, w.ckCriptografia, w.ckEnableDutyCicle})
        QObject::connect(box, &QCheckBox::toggled, &w, remark);
}
