#pragma once
#include <QString>

// Per-user store of text values by application, section and key (an INI file
// under the user's configuration folder).  The file holds passwords, so it is
// kept readable by its owner only.
namespace SettingsStore {

// The value stored under app/section/key, or defaultValue when the key is absent.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
bool HasSetting(const QString& app, const QString& section, const QString& key);
// Throws Failure when the store cannot be written.
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
// Removes the key; throws Failure when the store cannot be written.
void RemoveSetting(const QString& app, const QString& section, const QString& key);
QString FilePath(const QString& app);

// A value from the defaults file installed beside the program
// ("quellmar-defaults.ini"), or an empty text when it has none.
QString InstalledDefault(const QString& section, const QString& key);

} // namespace SettingsStore
