#pragma once
#include "app/frmTerminal.h"
#include "connection/frmProperties.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

class QComboBox;

// How one value of the parameter set (or of the connection settings that
// travel with it) is read as text and given back from text, so that the
// settings store and the configuration file share one description per field.
struct FieldBinding {
    QString (*get)(const frmTerminal&);
    // Throws Failure when the value cannot be applied; the destination is left as it was.
    void (*set)(frmTerminal&, const QString&);
};

// Selects the entry whose text equals text; Failure when no entry does.
void SelectEntry(QComboBox* list, const QString& text);
// The same, but an empty text is what a list without a selection stores, and
// loads back as no selection (never as an empty entry of the list).
void SelectEntryOrNone(QComboBox* list, const QString& text);
// Sets a check box from a check state, 0 or 1; Failure for anything else.
void SetCheckState(QCheckBox* box, int state);
QString CheckStateText(const QCheckBox* box);
// A whole number in the range of a 16-bit integer, from a text that is a number as a whole.
int IntegerOf(const QString& text);
// The whole-number conversion of a text's leading number.
int IntegerOfLeadingNumber(const QString& text);
// "True"/"False" in any case, or a number (nonzero is true); Failure otherwise.
bool TruthValue(const QString& text);

// The unit's serial speed, by the text of its list entry.
FieldBinding SpeedEntry();

// A text field of the main window.
template <QLineEdit* frmTerminal::*Field> constexpr FieldBinding TextOf() {
    return {[](const frmTerminal& w) { return (w.*Field)->text(); },
            [](frmTerminal& w, const QString& v) { (w.*Field)->setText(v); }};
}

// A text field of the connection settings.
template <QLineEdit* frmProperties::*Field> constexpr FieldBinding SettingsTextOf() {
    return {[](const frmTerminal&) { return (Properties().*Field)->text(); },
            [](frmTerminal&, const QString& v) { (Properties().*Field)->setText(v); }};
}

// A check box written "0" or "1" and read as the whole-number conversion of the
// text (Integer) or of its leading number (LeadingNumber).
enum class CheckRead { Integer, LeadingNumber };

template <QCheckBox* frmTerminal::*Box, CheckRead Read> constexpr FieldBinding CheckOf() {
    return {[](const frmTerminal& w) { return CheckStateText(w.*Box); },
            [](frmTerminal& w, const QString& v) {
                SetCheckState(w.*Box, Read == CheckRead::Integer ? IntegerOf(v)
                                                                 : IntegerOfLeadingNumber(v));
            }};
}

template <QCheckBox* frmProperties::*Box> constexpr FieldBinding SettingsCheckOf() {
    return {[](const frmTerminal&) { return CheckStateText(Properties().*Box); },
            [](frmTerminal&, const QString& v) { SetCheckState(Properties().*Box, IntegerOf(v)); }};
}
