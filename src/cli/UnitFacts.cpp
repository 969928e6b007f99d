/*
 * Carries a unit run's facts to its batch and back. A run saves them as compact JSON to the file
 * named by the environment. The batch reads them back with ReadFacts, where any missing file or
 * key yields empty fields. Secret parameter keys are recognised here, and the values of those keys
 * are masked.
 */
#include "UnitFacts.h"

#include "platform/InputFile.h"
#include "platform/SaveFile.h"

#include <QJsonDocument>

QJsonObject UnitFacts::toJson() const {
    return {{QStringLiteral("firmwareBefore"), firmwareBefore},
            {QStringLiteral("firmwareAfter"), firmwareAfter},
            {QStringLiteral("newId"), newId},
            {QStringLiteral("answeredAs"), answeredAs},
            {QStringLiteral("template"), templateDigest},
            {QStringLiteral("written"), written}};
}

// Absent or non-string keys yield empty strings and an absent "written" yields an empty object, so
// partial JSON gives partly empty facts.
UnitFacts UnitFacts::FromJson(const QJsonObject& object) {
    return {object.value(QStringLiteral("firmwareBefore")).toString(),
            object.value(QStringLiteral("firmwareAfter")).toString(),
            object.value(QStringLiteral("newId")).toString(),
            object.value(QStringLiteral("answeredAs")).toString(),
            object.value(QStringLiteral("template")).toString(),
            object.value(QStringLiteral("written")).toObject()};
}

void HandFactsOver(const UnitFacts& facts) {
    const QString path = qEnvironmentVariable(kFactsVariable);
    if (!path.isEmpty())
        SaveWholeFile(path, QJsonDocument(facts.toJson()).toJson(QJsonDocument::Compact), true);
}

UnitFacts ReadFacts(const QString& path) {
    // A few hundred bytes: the values of one parameter set.
    constexpr qint64 kLargestFacts = 64 * 1024;
    QByteArray bytes;
    // Any input fault gives all-empty facts, just like a run that saved none; unparsable JSON does
    // too, because the null document's object is empty.
    if (InputFileFault(path, QStringLiteral("de fatos"), &bytes, kLargestFacts))
        return {};
    return UnitFacts::FromJson(QJsonDocument::fromJson(bytes).object());
}

bool IsSecretKey(const QString& key) {
    // Exact, case-sensitive match against these four keys.
    static const QStringList secrets = {QStringLiteral("HwPassword"), QStringLiteral("PIN"),
                                        QStringLiteral("Password"), QStringLiteral("Password2")};
    return secrets.contains(key);
}

QJsonObject MaskedValues(const QList<QPair<QString, QString>>& values) {
    QJsonObject shown;
    for (const auto& [key, value] : values)
        shown.insert(key, IsSecretKey(key) ? QStringLiteral("***") : value);
    return shown;
}
