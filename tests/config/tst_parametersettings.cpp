/*
 * Tests how the unit's parameter set and the connection settings are saved to and loaded from the
 * settings store, under the application name and the two sections declared below, and how the
 * terminal window and the connection dialog show them. init runs before each test and removes the
 * store file, unloads the shared properties dialog and resets the shared connection flags, because
 * LoadSettings, SaveSettings and the window loaders all read or write that global state.
 * Prompts::Script captures every message shown, so most tests require that loading shows none,
 * while the failing-keys test checks the exact messages and their order.
 */
#include "app/FileCommands.h"
#include "app/StoredForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "connection/ConnectionFlags.h"
#include "connection/frmProperties.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

const QString kApp = QStringLiteral("Quellmar");
const QString kUnit = QStringLiteral("Fieldbeacon");
const QString kProperties = QStringLiteral("Properties");

QString stored(const QString& section, const char* key) {
    return SettingsStore::GetSetting(kApp, section, QString::fromLatin1(key));
}

void store(const QString& section, const char* key, const QString& value) {
    SettingsStore::SaveSetting(kApp, section, QString::fromLatin1(key), value);
}

// Every text the store keeps.
QList<QString*> storedTexts(StoredParameters& s) {
    // Pointers let roundTripThroughTheStore write a distinct value into every text field. A key
    // saved into or loaded from the wrong field then shows up as a mismatch.
    UnitParameters& p = s.unit;
    StoredConnection& c = s.connection;
    return {&p.hwPassword, &p.pin,       &p.apn,       &p.username,    &p.password,
            &p.ip,         &p.port,      &p.id,        &p.delay,       &p.tmpAutentica,
            &p.fone1,      &p.fone2,     &p.newId,     &p.ip2,         &p.port2,
            &p.apn2,       &p.username2, &p.password2, &p.dutyCicleOn, &p.dutyCicleTotal,
            &c.wait,       &c.retry,     &c.hostIp,    &c.hostPort,    &c.localPort};
}

} // namespace

// The parameter set and the connection settings in the settings store.
class ParameterSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstStartGivesTheDefaults();
    void windowShowsWhatTheStoreHolds();
    void storedParity_data();
    void storedParity();
    void roundTripThroughTheStore();
    void storedForms();
    void noParityStoresEmptyAndLoadsAsNoChange();
    void failingKeysAreReportedAndLoadingGoesOn();
    void loadedStopBitsWinOverLoadedParity();
    void startupLoadsTheRecordedFileThenTheStore();
    void startupWithoutFileLoadsTheStore();
    void connectionDialogSequence();
};

// Runs before each test. Properties() and Flags() are shared across tests, so without this reset
// the values one test loads would leak into the next; removing the store file makes every test
// start from an empty store.
void ParameterSettingsTest::init() {
    UnloadProperties();
    QFile::remove(SettingsStore::FilePath(kApp));
    Flags() = ConnectionFlags{};
}

// Loading from an empty store gives every field its default, including the connection fields the
// caller set beforehand: 19200,e,8,2, port 4 and the ignore-answer flag become 9600,n,8,1, port 1
// and false. No prompt appears, so missing keys are not treated as errors.
void ParameterSettingsTest::firstStartGivesTheDefaults() {
    StoredParameters s;
    s.connection.lineSettings = QStringLiteral("19200,e,8,2");
    s.connection.commPort = 4;
    s.connection.ignoreAnswer = true;
    Prompts::Script script;
    LoadSettings(s);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(s.unit.hwPassword, QStringLiteral("8073"));
    QCOMPARE(s.unit.pin, QStringLiteral("6185"));
    QCOMPARE(SpeedEntries().value(s.unit.speed), QStringLiteral("9600"));
    QCOMPARE(ParityEntries().value(s.unit.parity()), QStringLiteral("None"));
    QCOMPARE(s.unit.delay, QStringLiteral("0"));
    QCOMPARE(s.unit.tmpAutentica, QStringLiteral("1"));
    QCOMPARE(s.unit.dutyCicleOn, QStringLiteral("0"));
    QCOMPARE(s.unit.dutyCicleTotal, QStringLiteral("255"));
    QVERIFY(!s.unit.stopBit());
    QVERIFY(!s.unit.enableDutyCicle);
    QCOMPARE(s.unit.apn, QString());
    QCOMPARE(s.connection.wait, QStringLiteral("1"));
    QCOMPARE(s.connection.retry, QStringLiteral("2"));
    QVERIFY(s.connection.enableSerial);
    QVERIFY(!s.connection.enableTCP);
    QVERIFY(!s.connection.bypassChecksum);
    QCOMPARE(s.connection.lineSettings, QStringLiteral("9600,n,8,1"));
    QCOMPARE(s.connection.commPort, 1);
    QVERIFY(!s.connection.ignoreAnswer);
}

// The window's side: the controls, the connection dialog, the serial-port
// object (which then takes received data as bytes) and the exchange's flag.
void ParameterSettingsTest::windowShowsWhatTheStoreHolds() {
    store(kUnit, "APN", QStringLiteral("apn.op"));
    store(kUnit, "EnableDutyCicle", QStringLiteral("1"));
    store(kProperties, "Settings", QStringLiteral("19200,E,8,2"));
    store(kProperties, "CommPort", QStringLiteral("3"));
    store(kProperties, "Retry", QStringLiteral("5"));
    store(kProperties, "IgnoreAnswer", QStringLiteral("True"));
    frmTerminal w;
    // The port is put into text mode first, so the Binary check further down shows that loading
    // switches it.
    w.comTerminal->setInputMode(SerialPort::InputMode::Text);
    Prompts::Script script;
    LoadWindowSettings(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w.txtAPN->text(), QStringLiteral("apn.op"));
    // Keys absent from the store load their defaults alongside the stored ones, such as the
    // hardware password 8073 and speed 9600.
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("8073"));
    QCOMPARE(w.cboSpeed->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("None"));
    // A stored duty-cycle flag of 1 both ticks the box and enables the on-time field.
    QVERIFY(w.ckEnableDutyCicle->isChecked());
    QVERIFY(w.txtDutyCicleOn->isEnabled());
    QCOMPARE(Properties().txtWait->text(), QStringLiteral("1"));
    QCOMPARE(Properties().txtRetry->text(), QStringLiteral("5"));
    QVERIFY(Properties().ckEnableSerial->isChecked());
    QVERIFY(!Properties().ckEnableTCP->isChecked());
    // The parity letter stored as upper-case E comes back lower-case in the port settings.
    QCOMPARE(w.comTerminal->settings(), QStringLiteral("19200,e,8,2"));
    QCOMPARE(w.comTerminal->commPort(), 3);
    QCOMPARE(w.comTerminal->inputMode(), SerialPort::InputMode::Binary);
    QVERIFY(Flags().ignoreAnswer);
    // The dialog, made for the load, shows the port the load gave.
    QCOMPARE(Properties().cboSpeed->currentText(), QStringLiteral("19200"));
    QCOMPARE(Properties().cboPort->currentText(), QStringLiteral("COM3"));
}

// Both single letters and the lower-case word select a parity. A value that matches nothing, or an
// empty value, leaves the parity chosen before loading unchanged and shows no message.
void ParameterSettingsTest::storedParity_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("E selects Even") << "E"
                                    << "Even";
    QTest::newRow("odd selects Odd") << "odd"
                                     << "Odd";
    QTest::newRow("N selects None") << "N"
                                    << "None";
    QTest::newRow("x leaves the selection") << "x"
                                            << "Odd";
    QTest::newRow("empty leaves the selection") << ""
                                                << "Odd";
}

void ParameterSettingsTest::storedParity() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    store(kUnit, "Parity", value);
    StoredParameters s;
    // Index 2 is Odd, so the rows expecting Odd show that the stored value was ignored.
    s.unit.setParity(2);
    Prompts::Script script;
    LoadSettings(s);
    QCOMPARE(ParityEntries().value(s.unit.parity()), shown);
    QVERIFY(script.shown().isEmpty());
}

// Each text gets "valor ção" plus its position in storedTexts, so non-ASCII text must survive the
// store and any two swapped fields would differ. The final QCOMPARE compares whole
// StoredParameters values, flags and numbers included.
void ParameterSettingsTest::roundTripThroughTheStore() {
    StoredParameters saved;
    // Loading first fills in the defaults, so the fields not set below hold what a load would give
    // them.
    LoadSettings(saved);
    const QList<QString*> texts = storedTexts(saved);
    for (QString* text : texts)
        *text = QStringLiteral("valor ção %1").arg(texts.indexOf(text));
    // speed is an index into SpeedEntries, not the baud figure itself.
    saved.unit.speed = static_cast<int>(SpeedEntries().indexOf(QStringLiteral("115200")));
    saved.unit.setParity(1);
    saved.unit.criptografia = true;
    saved.unit.enableDutyCicle = true;
    saved.connection.enableTCP = true;
    saved.connection.bypassChecksum = true;
    saved.connection.lineSettings = QStringLiteral("4800,o,8,2");
    saved.connection.commPort = 5;
    saved.connection.ignoreAnswer = true;
    Prompts::Script script;
    SaveSettings(saved);
    QVERIFY(script.shown().isEmpty());

    StoredParameters loaded;
    LoadSettings(loaded);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(loaded, saved);
}

// Checks the exact text of each stored key. Booleans are 1 or 0 in both sections, except Echo and
// IgnoreAnswer, which are False or True. Speed is stored as the baud figure and parity as a
// letter, here N after setStopBit.
void ParameterSettingsTest::storedForms() {
    StoredParameters s;
    LoadSettings(s);
    s.unit.apn = QStringLiteral("apn.op");
    s.unit.speed = static_cast<int>(SpeedEntries().indexOf(QStringLiteral("19200")));
    s.unit.setParity(2);
    s.unit.setStopBit(true); // parity becomes None
    s.unit.criptografia = true;
    s.connection.lineSettings = QStringLiteral("19200,e,8,2");
    s.connection.commPort = 3;
    s.connection.ignoreAnswer = true;
    Prompts::Script script;
    SaveSettings(s);
    QVERIFY(script.shown().isEmpty());
    const std::pair<const char*, const char*> properties[] = {{"Settings", "19200,e,8,2"},
                                                              {"CommPort", "3"},
                                                              {"Handshaking", "0"},
                                                              {"Echo", "False"},
                                                              {"Wait", "1"},
                                                              {"Retry", "2"},
                                                              {"IgnoreAnswer", "True"},
                                                              {"EnableSerial", "1"},
                                                              {"EnableTCP", "0"},
                                                              {"BypassChecksum", "0"},
                                                              {"HostIp", ""},
                                                              {"HostPort", ""},
                                                              {"LocalPort", ""}};
    for (const auto& [key, value] : properties)
        QCOMPARE(stored(kProperties, key), QString::fromLatin1(value));
    const std::pair<const char*, const char*> unit[] = {
        {"HwPassword", "8073"},   {"PIN", "6185"},      {"APN", "apn.op"},
        {"Speed", "19200"},       {"Parity", "N"},      {"Delay", "0"},
        {"TmpAutentica", "1"},    {"StopBit", "1"},     {"Criptografia", "1"},
        {"EnableDutyCicle", "0"}, {"DutyCicleOn", "0"}, {"DutyCicleTotal", "255"}};
    for (const auto& [key, value] : unit)
        QCOMPARE(stored(kUnit, key), QString::fromLatin1(value));
    // SaveSettings leaves the File key unwritten; the startup-file tests below write it
    // themselves.
    QVERIFY(!SettingsStore::HasSetting(kApp, kProperties, QStringLiteral("File")));
}

// A fresh StoredParameters has no speed or parity selected, and saving it stores both keys as
// empty text. Loading those empty values changes nothing: parity 1 (Even), set just before,
// survives, and speed stays -1.
void ParameterSettingsTest::noParityStoresEmptyAndLoadsAsNoChange() {
    StoredParameters s;
    SaveSettings(s);
    QCOMPARE(stored(kUnit, "Parity"), QString());
    QCOMPARE(stored(kUnit, "Speed"), QString());
    s.unit.setParity(1);
    Prompts::Script script;
    LoadSettings(s);
    QCOMPARE(ParityEntries().value(s.unit.parity()), QStringLiteral("Even"));
    QCOMPARE(s.unit.speed, -1); // no speed, not the empty entry
    QVERIFY(script.shown().isEmpty());
}

// Each key by itself: a value that cannot be taken is reported, its field
// keeps its value, and the next key still loads.
void ParameterSettingsTest::failingKeysAreReportedAndLoadingGoesOn() {
    // Port 99 fails with 8002, speed 14400 is missing from the list and fails with 380, and "sim"
    // is not a boolean, so it fails with 13. The messages appear in that order, each titled
    // LoadSettings. Each failed field keeps its earlier value (port 1, speed index 2 set
    // beforehand, encryption off), while Retry, parity O and EnableDutyCicle still load.
    store(kProperties, "CommPort", QStringLiteral("99"));
    store(kProperties, "Retry", QStringLiteral("4"));
    store(kUnit, "Speed", QStringLiteral("14400"));
    store(kUnit, "Parity", QStringLiteral("O"));
    store(kUnit, "Criptografia", QStringLiteral("sim"));
    store(kUnit, "EnableDutyCicle", QStringLiteral("1"));
    StoredParameters s;
    s.unit.speed = 2;
    Prompts::Script script;
    LoadSettings(s);
    QCOMPARE(script.messages(),
             (QStringList{QStringLiteral("LoadSettings: 8002 Invalid Port Number"),
                          QStringLiteral("LoadSettings: 380 Invalid property value"),
                          QStringLiteral("LoadSettings: 13 Type mismatch")}));
    for (const Prompts::Record& r : script.shown())
        QCOMPARE(r.title, QStringLiteral("LoadSettings"));
    QCOMPARE(s.connection.commPort, 1);
    QCOMPARE(s.connection.retry, QStringLiteral("4"));
    QCOMPARE(SpeedEntries().value(s.unit.speed), QStringLiteral("2400"));
    QCOMPARE(ParityEntries().value(s.unit.parity()), QStringLiteral("Odd"));
    QVERIFY(!s.unit.criptografia);
    QVERIFY(s.unit.enableDutyCicle);
}

// When both keys are stored, StopBit 1 leaves the parity at None even though E was stored for it.
void ParameterSettingsTest::loadedStopBitsWinOverLoadedParity() {
    store(kUnit, "Parity", QStringLiteral("E"));
    store(kUnit, "StopBit", QStringLiteral("1"));
    StoredParameters s;
    LoadSettings(s);
    QCOMPARE(ParityEntries().value(s.unit.parity()), QStringLiteral("None"));
    QVERIFY(s.unit.stopBit());
}

// The file recorded last is loaded, then the store, whose values win.
void ParameterSettingsTest::startupLoadsTheRecordedFileThenTheStore() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("unit.k57"));
    StoredParameters fromFile;
    fromFile.unit.apn = QStringLiteral("from file");
    fromFile.unit.fone1 = QStringLiteral("from file");
    // The test requires WriteConfigFile to return false when writing this file.
    QVERIFY(!WriteConfigFile(file, fromFile));
    store(kProperties, "File", file);
    store(kUnit, "APN", QStringLiteral("from store"));
    frmTerminal w;
    Prompts::Script script;
    LoadStartupFile(w);
    // currentFileName is the path without its .k57 extension, while the common dialog keeps the
    // full path.
    QCOMPARE(w.currentFileName, folder.filePath(QStringLiteral("unit")));
    QCOMPARE(w.dlgCommonDialog.fileName, file);
    QCOMPARE(w.txtAPN->text(), QStringLiteral("from store"));
    QCOMPARE(w.txtFone1->text(), QString()); // the store's default replaces the file's
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("8073"));
    QVERIFY(script.shown().isEmpty());
}

// Closing without any file records ".k57": the next start finds no such file, silently.
void ParameterSettingsTest::startupWithoutFileLoadsTheStore() {
    // Saving an empty name records just the extension, and StartupFileName reads it back
    // unchanged. Loading that name finds no file, shows nothing and leaves currentFileName empty,
    // yet the store still loads, giving Id 42.
    SaveStartupFile(QString());
    QCOMPARE(stored(kProperties, "File"), QStringLiteral(".k57"));
    QCOMPARE(StartupFileName(), QStringLiteral(".k57"));
    store(kUnit, "Id", QStringLiteral("42"));
    frmTerminal w;
    Prompts::Script script;
    LoadStartupFile(w);
    QCOMPARE(w.currentFileName, QString());
    QCOMPARE(w.txtId->text(), QStringLiteral("42"));
    QVERIFY(script.shown().isEmpty());
}

// "Porta Serial": what was typed survives the dialog, what the dialog stored
// is taken over, and the window starts again logged out.
void ParameterSettingsTest::connectionDialogSequence() {
    frmTerminal w;
    LoadWindowSettings(w);
    // The window is logged in and its unit wait is marked cancelled, so the checks at the end can
    // show that the dialog sequence resets both.
    ApplyLoggedInState(w);
    w.unitWait.cancel = true;
    w.txtAPN->setText(QStringLiteral("typed"));
    // Answer the dialog once its own modal loop runs.
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&answer] {
        if (QThread::currentThread()->loopLevel() == 0 || !Properties().isVisible())
            return;
        answer.stop();
        Properties().txtWait->setText(QStringLiteral("6"));
        Properties().cboSpeed->setCurrentText(QStringLiteral("38400"));
        // cmdOK_Click keeps the dialog's values, and the window then takes them over: the speed
        // 38400 reaches the port's settings.
        Properties().cmdOK_Click();
    });
    answer.start();
    Prompts::Script script;
    mnuProperties_Click(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w.txtAPN->text(), QStringLiteral("typed"));
    // The typed APN stays in its box and is also in the store, so the window's values are saved
    // around the dialog rather than replaced by it.
    QCOMPARE(stored(kUnit, "APN"), QStringLiteral("typed"));
    QCOMPARE(Properties().txtWait->text(), QStringLiteral("6"));
    QCOMPARE(w.comTerminal->settings(), QStringLiteral("38400,n,8,2"));
    // The logged-out state disables the logout menu and toolbar button 12, and clears the unit
    // wait's cancel flag.
    QVERIFY(!w.mnuLogout->isEnabled());
    QVERIFY(!w.tbButton(12)->isEnabled());
    QVERIFY(!w.unitWait.cancel);
}

QTEST_MAIN(ParameterSettingsTest)
#include "tst_parametersettings.moc"
