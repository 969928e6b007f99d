/*
 * Builds a service report and saves it as an HTML page the operator names. The form's parameters,
 * the current connection settings and the unit readings go into CollectServiceReport. The outcome
 * of the save is then shown in a message box titled kTitle. Readings come from the unit only while
 * logged in. Otherwise the only reading is the firmware caption the window already shows.
 */
#include "ReportMenu.h"

#include "ParameterForm.h"
#include "TerminalStates.h"
#include "WindowHistory.h"
#include "frmTerminal.h"
#include "operations/ServiceReadings.h"
#include "operations/ServiceReport.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"

#include <QLabel>

namespace {

const QString kTitle = QStringLiteral("Relatório de serviço");

// Logged in, the unit is asked; logged out, the report has only the version
// the window shows from the last login (none before the first one).
UnitReadings unitReadings(frmTerminal& w, const UnitParameters& p) {
    if (LoggedIn(w)) {
        TerminalView view(w);
        const CommandConnection connection;
        const UnitReadings unit = ReadUnitForReport(p, view);
        // The report event counts as Done only when firmware, signal and status all came back
        // non-empty; any empty one marks it Failed, yet the partial readings still go into the
        // report.
        const bool whole =
            !unit.firmware.isEmpty() && !unit.signal.isEmpty() && !unit.status.isEmpty();
        KeepWindowEvent(p, QStringLiteral("report"),
                        whole ? CommandOutcome::Done : CommandOutcome::Failed, view,
                        [&unit](HistoryEvent& e) { e.counters = unit.status; });
        return unit;
    }
    UnitReadings unit;
    const QString caption = w.lblFirmware->text();
    // A caption without the "Firmware:" prefix is not taken, so the report's firmware stays empty
    // until a login has shown a version.
    if (caption.startsWith(QStringLiteral("Firmware:")))
        unit.firmware = caption;
    return unit;
}

} // namespace

void mnuRelatorio_Click(frmTerminal& w) {
    const UnitParameters p = FormParameters(w);
    const UnitReadings unit = unitReadings(w, p);
    const ServiceReportInput report =
        CollectServiceReport(p, ParameterSource::Form, CurrentConnectionSettings(), unit);
    const QString path = Prompts::SaveFileName(kTitle, QStringLiteral("Página HTML (*.html)"),
                                               ServiceReportFileName(p.id, report.at));
    // An empty path, as from a cancelled dialog, ends the command with nothing saved and no
    // message.
    if (path.isEmpty())
        return;
    QString error;
    if (SaveServiceReport(path, ServiceReportHtml(report), error))
        Prompts::MsgBox(QStringLiteral("Relatório gravado em \"%1\".").arg(path),
                        Prompts::Buttons::Ok, Prompts::Icon::Information, kTitle);
    else
        Prompts::MsgBox(
            QStringLiteral("Não foi possível gravar o relatório em \"%1\": %2").arg(path, error),
            Prompts::Buttons::Ok, Prompts::Icon::Warning, kTitle);
}
