#pragma once
#include "StoredParameters.h"

#include <QList>
#include <QPair>
#include <QString>

// The stored set in the settings store: section "Properties" first, then
// "Fieldbeacon", each key on its own.  A key whose value cannot be taken or
// stored is reported and the next key follows; a key never stored reads as
// its first-start value.
void LoadSettings(StoredParameters& s);
void SaveSettings(const StoredParameters& s);

// The "Fieldbeacon" keys with the texts the store would hold for p, in the store's order.
QList<QPair<QString, QString>> StoredUnitValues(const UnitParameters& p);

// Whether key is one of the "Fieldbeacon" keys (as spelt there).
bool IsStoredUnitKey(const QString& key);
// The "Fieldbeacon" key spelt as text is, ignoring case ("apn": "APN"), or
// an empty text when there is none.
QString StoredUnitKeyIgnoringCase(const QString& text);
// Takes value for that key as the store would; false when there is no such
// key or the text cannot be taken (s is then as it was for that key).
bool TakeStoredUnitValue(StoredParameters& s, const QString& key, const QString& value);

// The configuration file to load at start-up, as recorded under "File".
QString StartupFileName();
// Records the current file name (without extension) as the file to load at
// the next start-up.  Throws Failure when the store cannot be written.
void SaveStartupFile(const QString& currentFileName);
