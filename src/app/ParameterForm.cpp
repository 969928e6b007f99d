/*
 * Copies values between the main window's controls and UnitParameters, and implements
 * TerminalView, the CommandView on the main window. Text fields map to their QLineEdit through one
 * switch and are walked over kTextFields in both directions. Combo boxes and check boxes are
 * copied one by one, and enabled states travel as ParameterAvailability, so a value also restores
 * which controls are available. TerminalView forwards progress, status, focus and captions to the
 * window, and collects the firmware versions shown during its command.
 */
#include "ParameterForm.h"

#include "TerminalStates.h"
#include "frmTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

namespace {

// Gives nullptr for fields without a text box; both copy loops dereference the result, so every
// entry of kTextFields needs a case here.
QLineEdit* textWidget(const frmTerminal& w, ParameterField field) {
    switch (field) {
    case ParameterField::HwPassword:
        return w.txtHwPassword;
    case ParameterField::PIN:
        return w.txtPIN;
    case ParameterField::Id:
        return w.txtId;
    case ParameterField::NewId:
        return w.txtNewId;
    case ParameterField::IP:
        return w.txtIP;
    case ParameterField::Port:
        return w.txtPort;
    case ParameterField::IP2:
        return w.txtIP2;
    case ParameterField::Port2:
        return w.txtPort2;
    case ParameterField::TmpAutentica:
        return w.txtTmpAutentica;
    case ParameterField::APN:
        return w.txtAPN;
    case ParameterField::Username:
        return w.txtUsername;
    case ParameterField::Password:
        return w.txtPassword;
    case ParameterField::APN2:
        return w.txtAPN2;
    case ParameterField::Username2:
        return w.txtUsername2;
    case ParameterField::Password2:
        return w.txtPassword2;
    case ParameterField::Fone1:
        return w.txtFone1;
    case ParameterField::Fone2:
        return w.txtFone2;
    case ParameterField::Delay:
        return w.txtDelay;
    case ParameterField::Key:
        return w.txtKey;
    case ParameterField::DutyCicleOn:
        return w.txtDutyCicleOn;
    case ParameterField::DutyCicleTotal:
        return w.txtDutyCicleTotal;
    default:
        return nullptr;
    }
}

// Enabled as set on the control itself, whatever its group says.
bool ownEnabled(const QWidget* control) {
    // Qt sets WA_ForceDisabled only when setEnabled(false) is called on the widget itself. Unlike
    // isEnabled, this ignores a disabled parent, so a field inside a disabled group still reports
    // its own state.
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

void setEnabled(std::initializer_list<QWidget*> controls, bool on) {
    for (QWidget* control : controls)
        control->setEnabled(on);
}

ParameterAvailability formAvailability(const frmTerminal& w) {
    // txtAPN2 alone stands for the three second-profile fields; showAvailability applies that one
    // flag to all three.
    return {ownEnabled(w.frameConexao2), ownEnabled(w.txtAPN2), ownEnabled(w.ckCriptografia),
            ownEnabled(w.frameSeguranca), ownEnabled(w.ckEnableDutyCicle)};
}

void showAvailability(frmTerminal& w, const ParameterAvailability& a) {
    // The group's labels follow the group flag; the three fields follow their own flag.
    setEnabled({w.frameConexao2, w.lblAPN2, w.lblUsername2, w.lblPassword2}, a.secondProfileGroup);
    setEnabled({w.txtAPN2, w.txtUsername2, w.txtPassword2}, a.secondProfileFields);
    setEnabled({w.ckCriptografia}, a.encryptionBox);
    setEnabled({w.frameSeguranca}, a.securityGroup);
    setEnabled({w.ckEnableDutyCicle}, a.dutyCycleBox);
}

} // namespace

UnitParameters FormParameters(const frmTerminal& w) {
    UnitParameters p;
    for (ParameterField field : kTextFields)
        *p.text(field) = textWidget(w, field)->text();
    // Speed is kept as the list index, not as a baud value.
    p.speed = w.cboSpeed->currentIndex();
    p.setParity(w.cboParity->currentIndex());
    p.setStopBit(w.ckStopBit->isChecked());
    p.criptografia = w.ckCriptografia->isChecked();
    p.enableDutyCicle = w.ckEnableDutyCicle->isChecked();
    // Enabled states travel with the value, so ShowParameters can restore them.
    p.availability = formAvailability(w);
    return p;
}

void ShowParameters(frmTerminal& w, const UnitParameters& p) {
    for (ParameterField field : kTextFields) {
        QLineEdit* edit = textWidget(w, field);
        // An unchanged field keeps its cursor and undo history; a new value
        // reads from its start (a long host name shows its beginning).
        if (edit->text() != *p.text(field)) {
            edit->setText(*p.text(field));
            edit->setCursorPosition(0);
        }
    }
    w.cboSpeed->setCurrentIndex(p.speed);
    w.cboParity->setCurrentIndex(p.parity());
    w.ckStopBit->setChecked(p.stopBit());
    w.ckCriptografia->setChecked(p.criptografia);
    w.ckEnableDutyCicle->setChecked(p.enableDutyCicle);
    // Availability is applied last, after every value is in place.
    showAvailability(w, p.availability);
}

QWidget* FieldWidget(const frmTerminal& w, ParameterField field) {
    switch (field) {
    case ParameterField::Speed:
        return w.cboSpeed;
    case ParameterField::Parity:
        return w.cboParity;
    case ParameterField::StopBit:
        return w.ckStopBit;
    case ParameterField::Criptografia:
        return w.ckCriptografia;
    case ParameterField::EnableDutyCicle:
        return w.ckEnableDutyCicle;
    case ParameterField::Sinal:
        return w.lblSinal;
    default:
        return textWidget(w, field);
    }
}

// The job runner uses the window and its two progress bars. The base class is given a pointer to
// this member, so a view must outlive the jobs it started.
TerminalView::TerminalView(frmTerminal& w) : m_w(w), m_jobs(w, *w.progressBar, *w.progressBar2) {
    setJobs(&m_jobs);
}

void TerminalView::showProgress(int value, const QString& status) {
    ShowProgress(m_w, value, status);
}

QString TerminalView::statusText() const {
    return StatusText(m_w);
}

void TerminalView::endCommand() {
    EndCommand(m_w);
}

void TerminalView::focusField(ParameterField field) {
    FieldWidget(m_w, field)->setFocus();
}

void TerminalView::showFirmwareCaption(const QString& caption) {
    m_w.lblFirmware->setText(caption);
}

void TerminalView::showFirmwareVersion(const FirmwareVersion& version) {
    // Each version is recorded in arrival order before the base class shows it.
    m_versions << version.text();
    CommandView::showFirmwareVersion(version);
}

void TerminalView::showSignalCaption(const QString& caption) {
    m_w.lblSinal->setText(caption);
}
