#pragma once
#include <QString>

// The two ways numbers are read from fields.

// The leading number of a text: spaces are ignored, reading stops at the first
// character that cannot continue a decimal number (sign, digits, one point, an
// exponent); 0 when there is none ("80abc" gives 80, "" gives 0).
double LeadingNumber(const QString& text);

// Whole-number conversion: rounds halves to the even neighbour and fails
// (Failure "Overflow") outside [min, max].
int WholeNumber(double value, int min, int max);
// The same from a text, which must be a number as a whole (else "Type mismatch").
int WholeNumber(const QString& text, int min, int max);

inline int ToByte(double value) {
    return WholeNumber(value, 0, 255);
}
inline int ToInt16(double value) {
    return WholeNumber(value, -32768, 32767);
}
