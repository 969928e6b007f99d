/*
 * Checks the settings store: the default for an absent key, round-tripping of values including
 * non-ASCII text, and the file's 0600 permissions. It also checks the values FirstStartValue gives
 * on a first start, and the ToCp1252 and FromCp1252 conversions.
 */
#include "config/Defaults.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

class tst_SettingsStore : public QObject {
    Q_OBJECT
private slots:
    void absentKeyGivesTheDefault() {
        QCOMPARE(SettingsStore::GetSetting("Quellmar", "Properties", "Nothing", "dflt"),
                 QStringLiteral("dflt"));
        // Reading with a default writes nothing, so the key is still absent afterwards.
        QVERIFY(!SettingsStore::HasSetting("Quellmar", "Properties", "Nothing"));
    }

    void valuesRoundTripAndTheFileIsPrivate() {
        SettingsStore::SaveSetting("Quellmar", "Properties", "Settings", "19200,e,8,2");
        SettingsStore::SaveSetting("Quellmar", "Fieldbeacon", "APN", "internet.é");
        QCOMPARE(SettingsStore::GetSetting("Quellmar", "Properties", "Settings"),
                 QStringLiteral("19200,e,8,2"));
        QCOMPARE(SettingsStore::GetSetting("Quellmar", "Fieldbeacon", "APN"),
                 QStringLiteral("internet.é"));
        struct stat info {};
        // stat is given the store's own file path, encoded the way the file system expects.
        QCOMPARE(::stat(QFile::encodeName(SettingsStore::FilePath("Quellmar")).constData(), &info),
                 0);
        // Masking with 0777 drops the file-type bits. 0600 means only the owner can read and
        // write.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void firstStartValues_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line settings") << "Properties"
                                       << "Settings"
                                       << "9600,n,8,1";
        QTest::newRow("unit password from the installed defaults") << "Fieldbeacon"
                                                                   << "HwPassword"
                                                                   << "8073";
        QTest::newRow("PIN from the installed defaults") << "Fieldbeacon"
                                                         << "PIN"
                                                         << "6185";
        QTest::newRow("duty cycle total") << "Fieldbeacon"
                                          << "DutyCicleTotal"
                                          << "255";
        // An unknown key gives an empty string.
        QTest::newRow("unknown key") << "Fieldbeacon"
                                     << "Nothing"
                                     << "";
    }
    void firstStartValues() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(FirstStartValue(section, key), value);
    }

    void windows1252BothWays() {
        // ç, € and — each map to a single byte in Windows-1252.
        QCOMPARE(ToCp1252(QStringLiteral("Aç€—")), QByteArray("A\xe7\x80\x97"));
        QCOMPARE(FromCp1252(QByteArray("A\xe7\x80\x97")), QStringLiteral("Aç€—"));
        // A character outside Windows-1252 becomes '?'.
        QCOMPARE(ToCp1252(QStringLiteral("日")), QByteArray("?"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
