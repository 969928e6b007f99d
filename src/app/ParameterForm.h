#pragma once
#include "app/WindowJobRunner.h"
#include "runner/CommandView.h"
#include "unit/UnitParameters.h"

class QWidget;
class frmTerminal;

// The one edge where the main window's controls become the parameter set and
// back: a command copies the form into a value, works on the value, and shows
// the value it ends with.
UnitParameters FormParameters(const frmTerminal& w);
// Shows p in the controls.  The parity goes before the stop bits, so the
// window's own serial-port rules keep what p holds.
void ShowParameters(frmTerminal& w, const UnitParameters& p);
// The control that shows a field (the signal caption for Sinal).
QWidget* FieldWidget(const frmTerminal& w, ParameterField field);

// The main window as the view of a running command; its jobs run in the
// window's runner windows.
class TerminalView : public CommandView {
public:
    explicit TerminalView(frmTerminal& w);

    void showProgress(int value, const QString& status) override;
    QString statusText() const override;
    void endCommand() override;
    void focusField(ParameterField field) override;
    void showFirmwareCaption(const QString& caption) override;
    void showSignalCaption(const QString& caption) override;
    void showFirmwareVersion(const FirmwareVersion& version) override;

    // The versions the unit gave during this command, in order ("2.3.1.0").
    const QStringList& versionsSeen() const { return m_versions; }

private:
    frmTerminal& m_w;
    QStringList m_versions;
    WindowJobRunner m_jobs;
};
