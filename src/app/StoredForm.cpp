#include "StoredForm.h"

#include "ParameterForm.h"
#include "connection/ConnectionFlags.h"
#include "connection/frmProperties.h"
#include "frmTerminal.h"
#include "platform/SerialPort.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// An unchanged field keeps its cursor and undo history.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() != text)
        field->setText(text);
}

// The flags are read before the dialog is made: making it clears the echo flag.
StoredConnection formConnection(const frmTerminal& w) {
    StoredConnection c;
    c.lineSettings = w.comTerminal->settings();
    c.commPort = w.comTerminal->commPort();
    c.handshaking = w.comTerminal->handshaking();
    c.echo = Flags().echo;
    c.ignoreAnswer = Flags().ignoreAnswer;
    const frmProperties& dialog = Properties();
    c.wait = dialog.txtWait->text();
    c.retry = dialog.txtRetry->text();
    c.enableSerial = dialog.ckEnableSerial->isChecked();
    c.enableTCP = dialog.ckEnableTCP->isChecked();
    c.bypassChecksum = dialog.ckBypassChecksum->isChecked();
    c.hostIp = dialog.txtHostIp->text();
    c.hostPort = dialog.txtHostPort->text();
    c.localPort = dialog.txtLocalPort->text();
    return c;
}

// The port values and the echo flag go before the dialog is touched: a
// dialog made here fills itself from the port and clears the echo flag.
void showConnection(frmTerminal& w, const StoredConnection& c) {
    w.comTerminal->setSettings(c.lineSettings);
    w.comTerminal->setCommPort(c.commPort);
    w.comTerminal->setHandshaking(c.handshaking);
    Flags().echo = c.echo;
    frmProperties& dialog = Properties();
    showText(dialog.txtWait, c.wait);
    showText(dialog.txtRetry, c.retry);
    Flags().ignoreAnswer = c.ignoreAnswer;
    dialog.ckEnableSerial->setChecked(c.enableSerial);
    dialog.ckEnableTCP->setChecked(c.enableTCP);
    dialog.ckBypassChecksum->setChecked(c.bypassChecksum);
    showText(dialog.txtHostIp, c.hostIp);
    showText(dialog.txtHostPort, c.hostPort);
    showText(dialog.txtLocalPort, c.localPort);
}

} // namespace

StoredParameters FormStored(const frmTerminal& w) {
    return {FormParameters(w), formConnection(w)};
}

StoredParameters FormStoredForLoading(const frmTerminal& w) {
    const bool dialogLoaded = PropertiesLoaded();
    StoredParameters s = FormStored(w);
    if (!dialogLoaded)
        UnloadProperties();
    return s;
}

void ShowStored(frmTerminal& w, const StoredParameters& s) {
    showConnection(w, s.connection);
    ShowParameters(w, s.unit);
}
