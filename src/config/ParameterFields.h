#pragma once
#include "StoredParameters.h"

#include <QString>

// How one value of the stored set is read as text and given back from text,
// so that the settings store and the configuration file share one
// description per field.
struct FieldBinding {
    QString (*get)(const StoredParameters&);
    // Throws Failure when the text cannot be taken; the value is then left as it was.
    void (*set)(StoredParameters&, const QString&);
};

// A whole number in the range of a 16-bit integer, from a text that is a number as a whole.
int IntegerOf(const QString& text);
// The whole-number conversion of a text's leading number.
int IntegerOfLeadingNumber(const QString& text);
// "True"/"False" in any case, or a number (nonzero is true); Failure otherwise.
bool TruthValue(const QString& text);
// A check state: "0" or "1".
QString CheckStateText(bool checked);
// A check state from 0 or 1; Failure for anything else.
bool CheckStateOf(int state);

// The main window's serial-port values from text, checked as the port checks
// them; Failure leaves c as it was.
void TakeLineSettings(StoredConnection& c, const QString& text);
void TakeCommPort(StoredConnection& c, const QString& text);
void TakeHandshaking(StoredConnection& c, const QString& text);

// The unit's serial speed by the text of its list entry.  An empty text is
// what no selection (and the empty last entry) stores: it loads back as no
// selection, never as the empty entry, which the unit is sent as 600 bit/s.
FieldBinding SpeedEntry();
// "2 Stop Bits", written "0" or "1" and read by its leading number.
FieldBinding StopBitEntry();

// The member of the stored set that Field names, in the unit or the connection part.
template <auto Field, class Stored> auto& FieldOf(Stored& s) {
    if constexpr (requires { s.unit.*Field; })
        return s.unit.*Field;
    else
        return s.connection.*Field;
}

// A text, as it is.
template <auto Field> constexpr FieldBinding TextOf() {
    return {[](const StoredParameters& s) { return FieldOf<Field>(s); },
            [](StoredParameters& s, const QString& v) { FieldOf<Field>(s) = v; }};
}

// A check state written "0" or "1" and read as the whole-number conversion of
// the text (Integer) or of its leading number (LeadingNumber).
enum class CheckRead { Integer, LeadingNumber };

template <auto Box, CheckRead Read> constexpr FieldBinding CheckOf() {
    return {[](const StoredParameters& s) { return CheckStateText(FieldOf<Box>(s)); },
            [](StoredParameters& s, const QString& v) {
                FieldOf<Box>(s) = CheckStateOf(
                    Read == CheckRead::Integer ? IntegerOf(v) : IntegerOfLeadingNumber(v));
            }};
}
