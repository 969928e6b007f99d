/*
 * Reads numbers from text. LeadingNumber takes the decimal number a text begins with, ignoring
 * spaces and tabs and accepting d or D as the exponent mark. WholeNumber turns a number, or a text
 * made wholly of one, into an int within bounds and throws a Failure otherwise.
 */
#include "Numbers.h"

#include "Failure.h"

#include <cmath>

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the decimal number at the start of s (no spaces in s), 0 when none.
int numberPrefix(const QString& s) {
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    // A sign or a point alone is no number: "-." gives 0.
    if (digits == 0)
        return 0;
    int end = i;
    // An exponent counts only with digits: "1e" and "1e+" end at 1, and "12.5e3x" ends at 6.
    if (i < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        int expDigits = 0;
        while (j < s.size() && isDigit(s[j]))
            ++j, ++expDigits;
        if (expDigits > 0)
            end = j;
    }
    return end;
}

QString withoutSpaces(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    return s;
}

double parse(const QString& s, int length) {
    QString number = s.left(length);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    return number.toDouble();
}

} // namespace

double LeadingNumber(const QString& text) {
    const QString s = withoutSpaces(text);
    const int length = numberPrefix(s);
    return length == 0 ? 0.0 : parse(s, length);
}

int WholeNumber(double value, int min, int max) {
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < min || rounded > max)
        throw Failure::overflow();
    return static_cast<int>(rounded);
}

int WholeNumber(const QString& text, int min, int max) {
    const QString s = text.trimmed();
    // Inner spaces end the prefix early, so "1 2" is a type mismatch here, though LeadingNumber
    // reads it as 12.
    if (s.isEmpty() || numberPrefix(s) != s.size())
        throw Failure::typeMismatch();
    return WholeNumber(parse(s, s.size()), min, max);
}
