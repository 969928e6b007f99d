/*
 * Installs the main window's own rules on its parameter controls; ConnectParameterWindowRules sets
 * them all up on one call. Duty-cycle fields follow their check box. A ticked stop-bit box and a
 * parity other than None exclude each other. The key field starts disabled, text fields select
 * their content on focus, and operator edits raise unsavedChanges. Helper objects are parented to
 * the window, so they live as long as it does.
 */
#include "ParameterWindowRules.h"

#include "frmTerminal.h"
#include "unit/UnitParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Selects a text field's content when it gets the focus.  Deferred, so that
// the mouse click that gave the focus does not place the cursor afterwards.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // The static_cast relies on the filter being installed only on the QLineEdits from
            // ParameterTextFields.
            auto* edit = static_cast<QLineEdit*>(watched);
            // With the edit as context, the deferred call is dropped if the edit is destroyed
            // first.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
        // The base filter returns false, so the focus event still reaches the edit.
        return QObject::eventFilter(watched, event);
    }
};

void followDutyCycle(frmTerminal& w) {
    const bool on = w.ckEnableDutyCicle->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.txtDutyCicleOn, w.lblDutyCicleOn, w.txtDutyCicleTotal, w.lblDutyCicleTotal})
        control->setEnabled(on);
}

// Two stop bits go only with parity None.  The guard keeps the change one
// rule makes from setting off the other.
class StopBitsWithParityNone : public QObject {
public:
    explicit StopBitsWithParityNone(frmTerminal& w) : QObject(&w), m_w(w) {
        connect(w.ckStopBit, &QCheckBox::toggled, this, &StopBitsWithParityNone::stopBitsChanged);
        connect(w.cboParity, &QComboBox::currentIndexChanged, this,
                &StopBitsWithParityNone::parityChanged);
    }

private:
    void stopBitsChanged() {
        if (m_busy)
            return;
        // QScopedValueRollback restores m_busy on return, so only the change this handler makes is
        // ignored.
        const QScopedValueRollback guard(m_busy, true);
        m_w.cboParity->setCurrentIndex(kParityNone);
    }
    void parityChanged(int index) {
        // Example: with the stop-bit box ticked, choosing a parity other than None unticks it; the
        // guard stops stopBitsChanged from resetting the parity in turn.
        if (m_busy || index == kParityNone)
            return;
        const QScopedValueRollback guard(m_busy, true);
        m_w.ckStopBit->setChecked(false);
    }

    frmTerminal& m_w;
    bool m_busy = false;
};

void raiseUnsavedOnEdit(frmTerminal& w) {
    auto raise = [&w] { w.unsavedChanges = true; };
    // textEdited, activated and clicked fire only on operator actions, not on setText or
    // setCurrentIndex, so ShowParameters and the rules above never mark the set as unsaved.
    for (QLineEdit* field : ParameterTextFields(w))
        QObject::connect(field, &QLineEdit::textEdited, &w, raise);
    for (QComboBox* list : {w.cboSpeed, w.cboParity})
        QObject::connect(list, &QComboBox::activated, &w, raise);
    for (QCheckBox* box : {w.ckStopBit, w.ckCriptografia, w.ckEnableDutyCicle})
        QObject::connect(box, &QCheckBox::clicked, &w, raise);
}

} // namespace

std::array<QLineEdit*, 21> ParameterTextFields(const frmTerminal& w) {
    return {w.txtHwPassword,    w.txtPIN,      w.txtId,    w.txtNewId,        w.txtIP,
            w.txtPort,          w.txtIP2,      w.txtPort2, w.txtTmpAutentica, w.txtAPN,
            w.txtUsername,      w.txtPassword, w.txtAPN2,  w.txtUsername2,    w.txtPassword2,
            w.txtFone1,         w.txtFone2,    w.txtDelay, w.txtKey,          w.txtDutyCicleOn,
            w.txtDutyCicleTotal};
}

void ConnectParameterWindowRules(frmTerminal& w) {
    QObject::connect(w.ckEnableDutyCicle, &QCheckBox::toggled, &w, [&w] { followDutyCycle(w); });
    // toggled fires only on a change, so the initial state is applied once by hand.
    followDutyCycle(w);
    // The rule object is owned by the window through its QObject parent.
    new StopBitsWithParityNone(w);
    w.txtKey->setEnabled(false);
    w.lblKey->setEnabled(false);
    auto* selectAll = new SelectAllOnFocus(&w);
    for (QLineEdit* field : ParameterTextFields(w))
        field->installEventFilter(selectAll);
    raiseUnsavedOnEdit(w);
}
