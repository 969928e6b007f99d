/*
 * Keeps one table of settings keys, each pairing a section of the settings store, a key name and a
 * FieldBinding that turns a member of the stored set into text and back. Loading and saving walk
 * that table in order, and each key runs under its own Attempt, so a key that fails is reported
 * and the following keys are still handled. The unit-section entries also answer lookups by key
 * name, so values can be taken by their "Fieldbeacon" names outside the store. The start-up file
 * is kept under "File" in the Properties section, outside the table.
 */
#include "ParameterSettings.h"

#include "Defaults.h"
#include "ParameterFields.h"
#include "link/Report.h"
#include "platform/SettingsStore.h"

#include <vector>

namespace {

// The application name every key below is stored under, in both sections.
const QString kApp = QStringLiteral("Quellmar");
const QString kProperties = QStringLiteral("Properties");
const QString kUnit = QStringLiteral("Fieldbeacon");

// section must refer to kProperties or kUnit themselves: the unit-key lookups compare its address,
// not its text, so an equal string held elsewhere would not count as the unit section.
struct StoredKey {
    const QString& section;
    const char* key;
    FieldBinding binding;
};

QString truthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The serial-port values are taken only when the store holds a text for them.
template <void (*Take)(StoredConnection&, const QString&)>
void takeUnlessEmpty(StoredParameters& s, const QString& v) {
    // An empty stored text skips Take, so a missing value leaves the connection part as it was
    // instead of raising Failure.
    if (!v.isEmpty())
        Take(s.connection, v);
}

// The line settings are stored as their text, unchanged.
constexpr FieldBinding kLineSettings = {
    [](const StoredParameters& s) { return s.connection.lineSettings; },
    takeUnlessEmpty<TakeLineSettings>};

constexpr FieldBinding kCommPort = {
    [](const StoredParameters& s) { return QString::number(s.connection.commPort); },
    takeUnlessEmpty<TakeCommPort>};

constexpr FieldBinding kHandshaking = {
    [](const StoredParameters& s) { return QString::number(s.connection.handshaking); },
    takeUnlessEmpty<TakeHandshaking>};

// Written "True" or "False" but read through TruthValue, so a stored number is taken too; on
// Failure the assignment never happens and the flag keeps its value.
template <bool StoredConnection::*Flag> constexpr FieldBinding TruthOf() {
    return {[](const StoredParameters& s) { return truthText(s.connection.*Flag); },
            [](StoredParameters& s, const QString& v) { s.connection.*Flag = TruthValue(v); }};
}

// Stored as the entry's first letter; a letter other than n, e, o leaves the selection.
constexpr FieldBinding kParity = {
    [](const StoredParameters& s) { return ParityEntries().value(s.unit.parity()).left(1); },
    [](StoredParameters& s, const QString& v) {
        // Example: "Even" gives "e", index 1, parity 1; "x" gives -1 and nothing changes. The
        // isEmpty test is needed because an empty search text is found at index 0, which would
        // wrongly select the first entry.
        const qsizetype index = QStringLiteral("neo").indexOf(v.left(1).toLower());
        if (!v.isEmpty() && index >= 0)
            s.unit.setParity(static_cast<int>(index));
    }};

// Built once, on the first call. Its order is the order keys are loaded and saved, and the order
// StoredUnitValues returns them in.
const std::vector<StoredKey>& storedKeys() {
    static const std::vector<StoredKey> keys = {
        {kProperties, "Settings", kLineSettings},
        {kProperties, "CommPort", kCommPort},
        {kProperties, "Handshaking", kHandshaking},
        {kProperties, "Echo", TruthOf<&StoredConnection::echo>()},
        {kProperties, "Wait", TextOf<&StoredConnection::wait>()},
        {kProperties, "Retry", TextOf<&StoredConnection::retry>()},
        {kProperties, "IgnoreAnswer", TruthOf<&StoredConnection::ignoreAnswer>()},
        {kProperties, "EnableSerial",
         CheckOf<&StoredConnection::enableSerial, CheckRead::Integer>()},
        {kProperties, "EnableTCP", CheckOf<&StoredConnection::enableTCP, CheckRead::Integer>()},
        {kProperties, "BypassChecksum",
         CheckOf<&StoredConnection::bypassChecksum, CheckRead::Integer>()},
        {kProperties, "HostIp", TextOf<&StoredConnection::hostIp>()},
        {kProperties, "HostPort", TextOf<&StoredConnection::hostPort>()},
        {kProperties, "LocalPort", TextOf<&StoredConnection::localPort>()},
        {kUnit, "HwPassword", TextOf<&UnitParameters::hwPassword>()},
        {kUnit, "PIN", TextOf<&UnitParameters::pin>()},
        {kUnit, "APN", TextOf<&UnitParameters::apn>()},
        {kUnit, "Username", TextOf<&UnitParameters::username>()},
        {kUnit, "Password", TextOf<&UnitParameters::password>()},
        {kUnit, "IP", TextOf<&UnitParameters::ip>()},
        {kUnit, "Port", TextOf<&UnitParameters::port>()},
        {kUnit, "Id", TextOf<&UnitParameters::id>()},
        {kUnit, "Speed", SpeedEntry()},
        {kUnit, "Parity", kParity},
        {kUnit, "Delay", TextOf<&UnitParameters::delay>()},
        {kUnit, "TmpAutentica", TextOf<&UnitParameters::tmpAutentica>()},
        {kUnit, "Fone1", TextOf<&UnitParameters::fone1>()},
        {kUnit, "Fone2", TextOf<&UnitParameters::fone2>()},
        {kUnit, "NewId", TextOf<&UnitParameters::newId>()},
        {kUnit, "IP2", TextOf<&UnitParameters::ip2>()},
        {kUnit, "Port2", TextOf<&UnitParameters::port2>()},
        {kUnit, "StopBit", StopBitEntry()},
        {kUnit, "APN2", TextOf<&UnitParameters::apn2>()},
        {kUnit, "Username2", TextOf<&UnitParameters::username2>()},
        {kUnit, "Password2", TextOf<&UnitParameters::password2>()},
        {kUnit, "Criptografia", CheckOf<&UnitParameters::criptografia, CheckRead::Integer>()},
        {kUnit, "EnableDutyCicle", CheckOf<&UnitParameters::enableDutyCicle, CheckRead::Integer>()},
        {kUnit, "DutyCicleOn", TextOf<&UnitParameters::dutyCicleOn>()},
        {kUnit, "DutyCicleTotal", TextOf<&UnitParameters::dutyCicleTotal>()},
    };
    return keys;
}

} // namespace

// A key never stored reads as FirstStartValue for its section and key; a Failure from the binding
// is left to Attempt, and the loop goes on.
void LoadSettings(StoredParameters& s) {
    for (const StoredKey& k : storedKeys()) {
        const QString key = QString::fromLatin1(k.key);
        Attempt(QStringLiteral("LoadSettings"), ReportVariant::LogAndBox, [&] {
            k.binding.set(s, SettingsStore::GetSetting(kApp, k.section, key,
                                                       FirstStartValue(k.section, key)));
        });
    }
}

// Each key is written on its own, so a failed write is reported without stopping the keys after
// it.
void SaveSettings(const StoredParameters& s) {
    for (const StoredKey& k : storedKeys()) {
        Attempt(QStringLiteral("SaveSettings"), ReportVariant::LogAndBox, [&] {
            SettingsStore::SaveSetting(kApp, k.section, QString::fromLatin1(k.key),
                                       k.binding.get(s));
        });
    }
}

QList<QPair<QString, QString>> StoredUnitValues(const UnitParameters& p) {
    // The connection part is default-built because only unit-section bindings are read from this
    // set.
    const StoredParameters s{p, {}};
    QList<QPair<QString, QString>> values;
    for (const StoredKey& k : storedKeys()) {
        if (&k.section == &kUnit)
            values.append({QString::fromLatin1(k.key), k.binding.get(s)});
    }
    return values;
}

namespace {

// Exact, case-sensitive match against the table's spelling; the first unit entry with that name
// wins.
const StoredKey* storedUnitKey(const QString& key) {
    for (const StoredKey& k : storedKeys())
        if (&k.section == &kUnit && key == QLatin1String(k.key))
            return &k;
    return nullptr;
}

} // namespace

bool IsStoredUnitKey(const QString& key) {
    return storedUnitKey(key) != nullptr;
}

// Returns the table's own spelling, so the result can be passed to IsStoredUnitKey or
// TakeStoredUnitValue.
QString StoredUnitKeyIgnoringCase(const QString& text) {
    for (const StoredKey& k : storedKeys())
        if (&k.section == &kUnit && text.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k.key);
    return {};
}

// Only Failure is turned into false; any other exception thrown by a binding passes to the caller.
bool TakeStoredUnitValue(StoredParameters& s, const QString& key, const QString& value) {
    const StoredKey* k = storedUnitKey(key);
    if (!k)
        return false;
    try {
        k->binding.set(s, value);
    } catch (const Failure&) {
        return false;
    }
    return true;
}

QString StartupFileName() {
    return SettingsStore::GetSetting(kApp, kProperties, QStringLiteral("File"),
                                     FirstStartValue(kProperties, "File"));
}

void SaveStartupFile(const QString& currentFileName) {
    // ".k57" is appended here, so StartupFileName returns the name with its extension.
    SettingsStore::SaveSetting(kApp, kProperties, QStringLiteral("File"),
                               currentFileName + QStringLiteral(".k57"));
}
