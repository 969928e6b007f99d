#pragma once
#include <QJsonObject>
#include <QString>

// What a unit's run tells its batch about itself beside its exit code and
// messages: the facts the --results record keeps.  The batch names a file
// in the run's environment; the run saves them there as one JSON object.
inline constexpr char kFactsVariable[] = "QUELLMAR_FACTS";
// The batch a unit's run belongs to, which its history events name.
inline constexpr char kBatchVariable[] = "QUELLMAR_BATCH";

struct UnitFacts {
    QString firmwareBefore; // the version the login read ("2.3.1.0")
    QString firmwareAfter;  // firmware: the version the unit came back with
    QString newId;          // write: the identifier sent, taken at the unit's next reset
    QString answeredAs;     // the pending identifier the unit answered under, when it did
    QString templateDigest; // write, diff: SHA-256 of the configuration file used
    QJsonObject written;    // write: the values sent, the secrets as "***"

    QJsonObject toJson() const;
    static UnitFacts FromJson(const QJsonObject& object);
};

// Saves the facts where the batch asked for them; nothing when no batch did.
void HandFactsOver(const UnitFacts& facts);
// The facts a run saved at path (none saved: all empty).
UnitFacts ReadFacts(const QString& path);
// The unit password, the PIN and the APN passwords: never shown whole.
bool IsSecretKey(const QString& key);
// The parameter values as the record shows them: the unit password, the PIN
// and the APN passwords as "***".
QJsonObject MaskedValues(const QList<QPair<QString, QString>>& values);
