/*
 * Reads and writes text values in a per-user INI file named after the application, through
 * QSettings, and reads defaults from an INI file installed beside the program. Writes make sure
 * the folder and file exist owner-only before QSettings touches the file, set the file mode back
 * to 0600 after each save, and throw Failure when QSettings reports an error. Reads never create
 * the file.
 */
#include "SettingsStore.h"

#include "Paths.h"
#include "link/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {
namespace {

// A value typed by hand such as a,b reads back as "a,b" and not as a list.
QString valueText(const QVariant& v) {
    // A value written by hand without quotes but with commas reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// Creates the file owner-only before the first write, so no other user can
// ever read it, and keeps it that way when the store rewrites it.
void ensurePrivateFile(const QString& path) {
    // The folder is made private before the file is created inside it.
    Paths::MakePrivateFolder(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // The 0600 mode applies only when O_CREAT makes a new file. O_APPEND with no write leaves an
    // existing file's contents alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// For app "Quellmar" the path is <config>/Quellmar/Quellmar.ini.
QString FilePath(const QString& app) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QLatin1Char('/') + app + QLatin1Char('/') + app + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings s(FilePath(app), QSettings::IniFormat);
    const QVariant v = s.value(section + QLatin1Char('/') + key);
    // A key that is absent gives an invalid QVariant and so the default. A key that is present but
    // empty returns an empty text, not the default.
    return v.isValid() ? valueText(v) : defaultValue;
}

bool HasSetting(const QString& app, const QString& section, const QString& key) {
    QSettings s(FilePath(app), QSettings::IniFormat);
    return s.contains(section + QLatin1Char('/') + key);
}

void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value) {
    const QString path = FilePath(app);
    ensurePrivateFile(path);
    QSettings s(path, QSettings::IniFormat);
    s.setValue(section + QLatin1Char('/') + key, value);
    s.sync();
    ::chmod(QFile::encodeName(path).constData(), 0600);
    if (s.status() != QSettings::NoError)
        throw Failure(FailureNumber::PathFileAccess,
                      QStringLiteral("Não foi possível gravar as configurações em %1").arg(path));
}

void RemoveSetting(const QString& app, const QString& section, const QString& key) {
    const QString path = FilePath(app);
    QSettings s(path, QSettings::IniFormat);
    // When the key is absent, the call returns without syncing, so it never creates or rewrites
    // the file.
    if (!s.contains(section + QLatin1Char('/') + key))
        return;
    s.remove(section + QLatin1Char('/') + key);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Failure(FailureNumber::PathFileAccess,
                      QStringLiteral("Não foi possível gravar as configurações em %1").arg(path));
}

QString InstalledDefault(const QString& section, const QString& key) {
    QSettings s(Paths::DataFile(QStringLiteral("quellmar-defaults.ini")), QSettings::IniFormat);
    // A missing file or key gives an invalid QVariant, and its toString is an empty text.
    return valueText(s.value(section + QLatin1Char('/') + key));
}

} // namespace SettingsStore
