#include "DiagnosticsJob.h"

#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/UnitIdentifier.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandJob.h"
#include "runner/frmProgressBar.h"

#include <QLineEdit>

#include <limits>

bool IdentifierFilled(frmTerminal& w) {
    if (!w.txtId->text().isEmpty())
        return true;
    Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
    w.txtId->setFocus();
    return false;
}

void StartDiagnostic(frmTerminal& w, const QString& status) {
    ShowProgress(w, 25, QStringLiteral("Conectando..."));
    ShowProgress(w, 50, status);
}

bool RunDiagnostic(frmTerminal& w, const QString& procedure, std::uint8_t cmd,
                   const QByteArray& payload, const QString& caption) {
    bool ok = false;
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        // The frame's length field holds no more.
        if (payload.size() > std::numeric_limits<std::int16_t>::max())
            throw Failure::overflow();
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        ok = RunCommandJob({AcknowledgedStep(id, cmd, payload, caption)}, false);
    });
    return ok;
}

QByteArray DiagnosticReply() {
    return ProgressBar().b_Answerdata;
}

void FinishDiagnostic(frmTerminal& w) {
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    EndCommand(w);
}

void BringToFront(frmTerminal& w) {
    w.showNormal();
    w.raise();
    w.activateWindow();
}
