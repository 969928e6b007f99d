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

QList<QLineEdit*> storedTextFields(const frmTerminal& w) {
    return {w.txtHwPassword,
            w.txtPIN,
            w.txtAPN,
            w.txtUsername,
            w.txtPassword,
            w.txtIP,
            w.txtPort,
            w.txtId,
            w.txtDelay,
            w.txtTmpAutentica,
            w.txtFone1,
            w.txtFone2,
            w.txtNewId,
            w.txtIP2,
            w.txtPort2,
            w.txtAPN2,
            w.txtUsername2,
            w.txtPassword2,
            w.txtDutyCicleOn,
            w.txtDutyCicleTotal,
            Properties().txtWait,
            Properties().txtRetry,
            Properties().txtHostIp,
            Properties().txtHostPort,
            Properties().txtLocalPort};
}

// Every value the store keeps, as text.
QStringList storedValues(const frmTerminal& w) {
    QStringList out;
    for (QLineEdit* field : storedTextFields(w))
        out << field->text();
    for (const QCheckBox* box :
         {w.ckStopBit, w.ckCriptografia, w.ckEnableDutyCicle, Properties().ckEnableSerial,
          Properties().ckEnableTCP, Properties().ckBypassChecksum})
        out << QString::number(box->isChecked());
    out << w.cboSpeed->currentText() << w.cboParity->currentText() << w.comTerminal->settings()
        << QString::number(w.comTerminal->commPort()) << QString::number(Flags().ignoreAnswer);
    return out;
}

} // namespace

// The parameter set and the connection settings in the settings store.
class ParameterSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstStartShowsTheDefaults();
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

void ParameterSettingsTest::init() {
    UnloadProperties();
    QFile::remove(SettingsStore::FilePath(kApp));
    Flags() = ConnectionFlags{};
}

void ParameterSettingsTest::firstStartShowsTheDefaults() {
    frmTerminal w;
    Prompts::Script script;
    LoadSettings(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("8073"));
    QCOMPARE(w.txtPIN->text(), QStringLiteral("6185"));
    QCOMPARE(w.cboSpeed->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("None"));
    QCOMPARE(w.txtDelay->text(), QStringLiteral("0"));
    QCOMPARE(w.txtTmpAutentica->text(), QStringLiteral("1"));
    QCOMPARE(w.txtDutyCicleOn->text(), QStringLiteral("0"));
    QCOMPARE(w.txtDutyCicleTotal->text(), QStringLiteral("255"));
    QVERIFY(!w.ckStopBit->isChecked());
    QVERIFY(!w.ckEnableDutyCicle->isChecked());
    QCOMPARE(w.txtAPN->text(), QString());
    QCOMPARE(Properties().txtWait->text(), QStringLiteral("1"));
    QCOMPARE(Properties().txtRetry->text(), QStringLiteral("2"));
    QVERIFY(Properties().ckEnableSerial->isChecked());
    QVERIFY(!Properties().ckEnableTCP->isChecked());
    QVERIFY(!Properties().ckBypassChecksum->isChecked());
    QCOMPARE(w.comTerminal->settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(w.comTerminal->commPort(), 1);
    QCOMPARE(w.comTerminal->inputMode(), SerialPort::InputMode::Binary);
    QVERIFY(!Flags().ignoreAnswer);
}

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
    frmTerminal w;
    w.cboParity->setCurrentIndex(2);
    Prompts::Script script;
    LoadSettings(w);
    QCOMPARE(w.cboParity->currentText(), shown);
    QVERIFY(script.shown().isEmpty());
}

void ParameterSettingsTest::roundTripThroughTheStore() {
    QStringList saved;
    {
        frmTerminal w;
        LoadSettings(w);
        const QList<QLineEdit*> fields = storedTextFields(w);
        for (QLineEdit* field : fields)
            field->setText(QStringLiteral("valor ção %1").arg(fields.indexOf(field)));
        w.cboSpeed->setCurrentText(QStringLiteral("115200"));
        w.cboParity->setCurrentText(QStringLiteral("Even"));
        w.ckCriptografia->setChecked(true);
        w.ckEnableDutyCicle->setChecked(true);
        Properties().ckEnableTCP->setChecked(true);
        Properties().ckBypassChecksum->setChecked(true);
        w.comTerminal->setSettings(QStringLiteral("4800,o,8,2"));
        w.comTerminal->setCommPort(5);
        Flags().ignoreAnswer = true;
        saved = storedValues(w);
        Prompts::Script script;
        SaveSettings(w);
        QVERIFY(script.shown().isEmpty());
    }
    UnloadProperties();
    Flags() = ConnectionFlags{};
    frmTerminal w;
    Prompts::Script script;
    LoadSettings(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(storedValues(w), saved);
}

void ParameterSettingsTest::storedForms() {
    frmTerminal w;
    LoadSettings(w);
    w.txtAPN->setText(QStringLiteral("apn.op"));
    w.cboSpeed->setCurrentText(QStringLiteral("19200"));
    w.cboParity->setCurrentText(QStringLiteral("Odd"));
    w.ckStopBit->setChecked(true); // parity becomes None
    w.ckCriptografia->setChecked(true);
    w.comTerminal->setSettings(QStringLiteral("19200,e,8,2"));
    w.comTerminal->setCommPort(3);
    Flags().ignoreAnswer = true;
    Prompts::Script script;
    SaveSettings(w);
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
    QVERIFY(!SettingsStore::HasSetting(kApp, kProperties, QStringLiteral("File")));
}

void ParameterSettingsTest::noParityStoresEmptyAndLoadsAsNoChange() {
    frmTerminal w;
    SaveSettings(w);
    QCOMPARE(stored(kUnit, "Parity"), QString());
    QCOMPARE(stored(kUnit, "Speed"), QString());
    w.cboParity->setCurrentIndex(1);
    Prompts::Script script;
    LoadSettings(w);
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("Even"));
    QCOMPARE(w.cboSpeed->currentIndex(), -1); // no speed, not the empty entry
    QVERIFY(script.shown().isEmpty());
}

// Each key by itself: a value that cannot be applied is reported, its field
// keeps its value, and the next key still loads.
void ParameterSettingsTest::failingKeysAreReportedAndLoadingGoesOn() {
    store(kProperties, "CommPort", QStringLiteral("99"));
    store(kProperties, "Retry", QStringLiteral("4"));
    store(kUnit, "Speed", QStringLiteral("14400"));
    store(kUnit, "Parity", QStringLiteral("O"));
    store(kUnit, "Criptografia", QStringLiteral("sim"));
    store(kUnit, "EnableDutyCicle", QStringLiteral("1"));
    frmTerminal w;
    w.cboSpeed->setCurrentIndex(2);
    Prompts::Script script;
    LoadSettings(w);
    QCOMPARE(script.messages(),
             (QStringList{QStringLiteral("LoadSettings: 8002 Invalid Port Number"),
                          QStringLiteral("LoadSettings: 380 Invalid property value"),
                          QStringLiteral("LoadSettings: 13 Type mismatch")}));
    for (const Prompts::Record& r : script.shown())
        QCOMPARE(r.title, QStringLiteral("LoadSettings"));
    QCOMPARE(w.comTerminal->commPort(), 1);
    QCOMPARE(Properties().txtRetry->text(), QStringLiteral("4"));
    QCOMPARE(w.cboSpeed->currentText(), QStringLiteral("2400"));
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("Odd"));
    QVERIFY(!w.ckCriptografia->isChecked());
    QVERIFY(w.ckEnableDutyCicle->isChecked());
    QVERIFY(w.txtDutyCicleOn->isEnabled());
}

void ParameterSettingsTest::loadedStopBitsWinOverLoadedParity() {
    store(kUnit, "Parity", QStringLiteral("E"));
    store(kUnit, "StopBit", QStringLiteral("1"));
    frmTerminal w;
    LoadSettings(w);
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("None"));
    QVERIFY(w.ckStopBit->isChecked());
}

// The file recorded last is loaded, then the store, whose values win.
void ParameterSettingsTest::startupLoadsTheRecordedFileThenTheStore() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("unit.k57"));
    {
        frmTerminal w;
        w.txtAPN->setText(QStringLiteral("from file"));
        w.txtFone1->setText(QStringLiteral("from file"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigFileBytes(w));
    }
    store(kProperties, "File", file);
    store(kUnit, "APN", QStringLiteral("from store"));
    frmTerminal w;
    Prompts::Script script;
    LoadStartupFile(w);
    QCOMPARE(w.currentFileName, folder.filePath(QStringLiteral("unit")));
    QCOMPARE(w.dlgCommonDialog.fileName, file);
    QCOMPARE(w.txtAPN->text(), QStringLiteral("from store"));
    QCOMPARE(w.txtFone1->text(), QString()); // the store's default replaces the file's
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("8073"));
    QVERIFY(script.shown().isEmpty());
}

// Closing without any file records ".k57": the next start finds no such file, silently.
void ParameterSettingsTest::startupWithoutFileLoadsTheStore() {
    frmTerminal first;
    SaveStartupFile(first);
    QCOMPARE(stored(kProperties, "File"), QStringLiteral(".k57"));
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
    LoadSettings(w);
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
        Properties().cmdOK_Click();
    });
    answer.start();
    Prompts::Script script;
    mnuProperties_Click(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w.txtAPN->text(), QStringLiteral("typed"));
    QCOMPARE(stored(kUnit, "APN"), QStringLiteral("typed"));
    QCOMPARE(Properties().txtWait->text(), QStringLiteral("6"));
    QCOMPARE(w.comTerminal->settings(), QStringLiteral("38400,n,8,2"));
    QVERIFY(!w.mnuLogout->isEnabled());
    QVERIFY(!w.tbButton(12)->isEnabled());
    QVERIFY(!w.unitWait.cancel);
}

QTEST_MAIN(ParameterSettingsTest)
#include "tst_parametersettings.moc"
