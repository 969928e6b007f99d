/*
 * Renders a parameter set as key=value lines or as one JSON object, with secret values masked in
 * both forms.
 */
#include "ParameterPrint.h"

#include "UnitFacts.h"
#include "config/ParameterSettings.h"
#include "unit/ParameterDiff.h"

#include <QStringList>

QString JsonText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString ParametersText(const UnitParameters& p, bool json) {
    QStringList lines;
    for (const auto& [key, value] : StoredUnitValues(p)) {
        const QString shown = IsSecretKey(key) ? Masked(value) : value;
        lines << (json ? QStringLiteral("  %1: %2").arg(JsonText(key), JsonText(shown))
                       : key + QLatin1Char('=') + shown);
    }
    // An empty set gives "{\n\n}" in JSON and an empty string as text.
    return json ? QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n}")
                : lines.join(QLatin1Char('\n'));
}
