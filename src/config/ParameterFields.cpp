#include "ParameterFields.h"

#include "link/Failure.h"
#include "link/Numbers.h"

#include <QComboBox>

void SelectEntry(QComboBox* list, const QString& text) {
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        throw Failure::invalidProperty();
    list->setCurrentIndex(index);
}

void SelectEntryOrNone(QComboBox* list, const QString& text) {
    if (text.isEmpty())
        list->setCurrentIndex(-1);
    else
        SelectEntry(list, text);
}

// The empty last entry stores as an empty text too, so it loads back as no
// selection rather than as an entry the unit would be sent as 600 bit/s.
FieldBinding SpeedEntry() {
    return {[](const frmTerminal& w) { return w.cboSpeed->currentText(); },
            [](frmTerminal& w, const QString& v) { SelectEntryOrNone(w.cboSpeed, v); }};
}

void SetCheckState(QCheckBox* box, int state) {
    if (state != 0 && state != 1)
        throw Failure::invalidProperty();
    box->setChecked(state == 1);
}

QString CheckStateText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

int IntegerOf(const QString& text) {
    return WholeNumber(text, -32768, 32767);
}

int IntegerOfLeadingNumber(const QString& text) {
    return ToInt16(LeadingNumber(text));
}

bool TruthValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    if (!isNumber)
        throw Failure::typeMismatch();
    return number != 0;
}
