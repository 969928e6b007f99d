#include "ParameterSettings.h"

#include "ConfigFile.h"
#include "Defaults.h"
#include "ParameterFields.h"
#include "app/TerminalStates.h"
#include "connection/ConnectionFlags.h"
#include "link/Report.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include <QComboBox>

#include <vector>

namespace {

const QString kApp = QStringLiteral("Quellmar");
const QString kProperties = QStringLiteral("Properties");
const QString kUnit = QStringLiteral("Fieldbeacon");

struct StoredKey {
    const QString& section;
    const char* key;
    FieldBinding binding;
};

QString truthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

constexpr FieldBinding kLineSettings = {
    [](const frmTerminal& w) { return w.comTerminal->settings(); },
    [](frmTerminal& w, const QString& v) {
        if (!v.isEmpty())
            w.comTerminal->setSettings(v);
    }};

constexpr FieldBinding kCommPort = {
    [](const frmTerminal& w) { return QString::number(w.comTerminal->commPort()); },
    [](frmTerminal& w, const QString& v) {
        if (!v.isEmpty())
            w.comTerminal->setCommPort(IntegerOf(v));
    }};

// Received data is handed over as bytes; set on the way from the port number to the handshaking.
constexpr FieldBinding kHandshaking = {
    [](const frmTerminal& w) { return QString::number(w.comTerminal->handshaking()); },
    [](frmTerminal& w, const QString& v) {
        w.comTerminal->setInputMode(SerialPort::InputMode::Binary);
        if (!v.isEmpty())
            w.comTerminal->setHandshaking(IntegerOf(v));
    }};

constexpr FieldBinding kEcho = {
    [](const frmTerminal&) { return truthText(Flags().echo); },
    [](frmTerminal&, const QString& v) { Flags().echo = TruthValue(v); }};

constexpr FieldBinding kIgnoreAnswer = {
    [](const frmTerminal&) { return truthText(Flags().ignoreAnswer); },
    [](frmTerminal&, const QString& v) { Flags().ignoreAnswer = TruthValue(v); }};

// Stored as the entry's first letter; a letter other than n, e, o leaves the selection.
constexpr FieldBinding kParity = {
    [](const frmTerminal& w) { return w.cboParity->currentText().left(1); },
    [](frmTerminal& w, const QString& v) {
        const qsizetype index = QStringLiteral("neo").indexOf(v.left(1).toLower());
        if (!v.isEmpty() && index >= 0)
            w.cboParity->setCurrentIndex(static_cast<int>(index));
    }};

const std::vector<StoredKey>& storedKeys() {
    static const std::vector<StoredKey> keys = {
        {kProperties, "Settings", kLineSettings},
        {kProperties, "CommPort", kCommPort},
        {kProperties, "Handshaking", kHandshaking},
        {kProperties, "Echo", kEcho},
        {kProperties, "Wait", SettingsTextOf<&frmProperties::txtWait>()},
        {kProperties, "Retry", SettingsTextOf<&frmProperties::txtRetry>()},
        {kProperties, "IgnoreAnswer", kIgnoreAnswer},
        {kProperties, "EnableSerial", SettingsCheckOf<&frmProperties::ckEnableSerial>()},
        {kProperties, "EnableTCP", SettingsCheckOf<&frmProperties::ckEnableTCP>()},
        {kProperties, "BypassChecksum", SettingsCheckOf<&frmProperties::ckBypassChecksum>()},
        {kProperties, "HostIp", SettingsTextOf<&frmProperties::txtHostIp>()},
        {kProperties, "HostPort", SettingsTextOf<&frmProperties::txtHostPort>()},
        {kProperties, "LocalPort", SettingsTextOf<&frmProperties::txtLocalPort>()},
        {kUnit, "HwPassword", TextOf<&frmTerminal::txtHwPassword>()},
        {kUnit, "PIN", TextOf<&frmTerminal::txtPIN>()},
        {kUnit, "APN", TextOf<&frmTerminal::txtAPN>()},
        {kUnit, "Username", TextOf<&frmTerminal::txtUsername>()},
        {kUnit, "Password", TextOf<&frmTerminal::txtPassword>()},
        {kUnit, "IP", TextOf<&frmTerminal::txtIP>()},
        {kUnit, "Port", TextOf<&frmTerminal::txtPort>()},
        {kUnit, "Id", TextOf<&frmTerminal::txtId>()},
        {kUnit, "Speed", SpeedEntry()},
        {kUnit, "Parity", kParity},
        {kUnit, "Delay", TextOf<&frmTerminal::txtDelay>()},
        {kUnit, "TmpAutentica", TextOf<&frmTerminal::txtTmpAutentica>()},
        {kUnit, "Fone1", TextOf<&frmTerminal::txtFone1>()},
        {kUnit, "Fone2", TextOf<&frmTerminal::txtFone2>()},
        {kUnit, "NewId", TextOf<&frmTerminal::txtNewId>()},
        {kUnit, "IP2", TextOf<&frmTerminal::txtIP2>()},
        {kUnit, "Port2", TextOf<&frmTerminal::txtPort2>()},
        {kUnit, "StopBit", CheckOf<&frmTerminal::ckStopBit, CheckRead::LeadingNumber>()},
        {kUnit, "APN2", TextOf<&frmTerminal::txtAPN2>()},
        {kUnit, "Username2", TextOf<&frmTerminal::txtUsername2>()},
        {kUnit, "Password2", TextOf<&frmTerminal::txtPassword2>()},
        {kUnit, "Criptografia", CheckOf<&frmTerminal::ckCriptografia, CheckRead::Integer>()},
        {kUnit, "EnableDutyCicle", CheckOf<&frmTerminal::ckEnableDutyCicle, CheckRead::Integer>()},
        {kUnit, "DutyCicleOn", TextOf<&frmTerminal::txtDutyCicleOn>()},
        {kUnit, "DutyCicleTotal", TextOf<&frmTerminal::txtDutyCicleTotal>()},
    };
    return keys;
}

} // namespace

void LoadSettings(frmTerminal& w) {
    for (const StoredKey& k : storedKeys()) {
        const QString key = QString::fromLatin1(k.key);
        Attempt(QStringLiteral("LoadSettings"), ReportVariant::LogAndBox, [&] {
            k.binding.set(w, SettingsStore::GetSetting(kApp, k.section, key,
                                                       FirstStartValue(k.section, key)));
        });
    }
}

void SaveSettings(frmTerminal& w) {
    for (const StoredKey& k : storedKeys()) {
        Attempt(QStringLiteral("SaveSettings"), ReportVariant::LogAndBox, [&] {
            SettingsStore::SaveSetting(kApp, k.section, QString::fromLatin1(k.key),
                                       k.binding.get(w));
        });
    }
}

void LoadStartupFile(frmTerminal& w) {
    const QString file = SettingsStore::GetSetting(kApp, kProperties, QStringLiteral("File"),
                                                   FirstStartValue(kProperties, "File"));
    w.dlgCommonDialog.fileName = file;
    if (!file.isEmpty() && CarregaArquivo(w, file))
        RetiraExtensao(w, file);
    LoadSettings(w);
}

void SaveStartupFile(const frmTerminal& w) {
    SettingsStore::SaveSetting(kApp, kProperties, QStringLiteral("File"),
                               w.currentFileName + QStringLiteral(".k57"));
}

void mnuProperties_Click(frmTerminal& w) {
    SaveSettings(w);
    Attempt(QStringLiteral("mnuProperties_Click"), ReportVariant::LogAndBox,
            [] { Properties().exec(); });
    LoadSettings(w);
    ApplyLoggedOutState(w);
    w.unitWait.cancel = false;
}
