/*
 * Runs the unit diagnostics from the menu. Each handler builds a TerminalView, reads the form into
 * a UnitParameters, runs one operation and records its outcome with KeepWindowEvent under a fixed
 * event name, sometimes adding the returned text to the event. Several operations get a callback
 * that brings the main window back to the front when their window is done. Signal monitoring uses
 * the shared communication window: it queues one acknowledged step, sets timeout, retries and the
 * command choice, runs the window modally and returns the last level that window reported.
 */
#include "DiagnosticsMenu.h"

#include "ParameterForm.h"
#include "WindowHistory.h"
#include "config/UnitIdentifier.h"
#include "frmTerminal.h"
#include "link/Commands.h"
#include "link/Report.h"
#include "operations/Diagnostics.h"
#include "operations/DiagnosticsJob.h"
#include "operations/frmDebug.h"
#include "runner/CommandJob.h"
#include "runner/frmCommunication.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

namespace {

constexpr std::int16_t kSignalTimeout = 1000;
constexpr std::int16_t kSignalRetries = 3;

// Runs the monitor until the operator presses "Ok"; returns the last level shown.
QString RunSignalMonitor(const UnitParameters& p, bool newer) {
    frmCommunication& monitor = CommunicationWindow();
    QString level;
    // Each reading shown overwrites level, so after exec it holds the last one; it stays empty
    // when no reading came.
    QObject::connect(&monitor, &frmCommunication::readingShown, &monitor,
                     [&level](const QString& label) { level = label; });
    monitor.ProgressBar1->setValue(0);
    monitor.lblStatus->setText(QStringLiteral("Conectando..."));
    monitor.lblStatus->setText(QStringLiteral("Verificando sinal..."));
    // Attempt reports a failure in the log and a message box and returns false; the monitor is
    // then not run, but it is still reset and unloaded below.
    const bool queued = Attempt(QStringLiteral("mnuSinal_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(p);
        const SignalRequest request = SignalLevelRequest(newer);
        const CommandStep step = AcknowledgedStep(id, request.cmd, request.payload, kSignalCaption);
        // Frame, expected reply and caption are queued in three parallel lists, one entry each for
        // this single step.
        monitor.dados_add(step.frame);
        monitor.resp_add(step.expected);
        monitor.string_add(step.caption);
    });
    if (queued) {
        monitor.i_timeout = kSignalTimeout;
        monitor.m_iRetries = kSignalRetries;
        monitor.m_bCSQ = newer;
        monitor.exec();
    }
    // The bar and status are cleared whether or not the monitor ran, so the next use of the shared
    // window starts blank.
    monitor.ProgressBar1->setValue(0);
    monitor.lblStatus->clear();
    UnloadCommunicationWindow();
    return level;
}

// The module's identification in a freshly loaded debugger window.
void ShowModuleInformation(frmTerminal& w, const QString& text) {
    // Unloading first means the text below is the only text in the viewer.
    if (DebugWindowLoaded())
        UnloadDebugWindow(); // a fresh load starts with an empty text
    frmDebug& viewer = DebugWindow();
    // An empty text leaves the viewer empty but still shows it.
    if (!text.isEmpty()) {
        viewer.txtRecv1->moveCursor(QTextCursor::End);
        viewer.txtRecv1->insertPlainText(text);
    }
    viewer.exec();
    UnloadDebugWindow();
    BringToFront(w);
}

} // namespace

CommandResult MonitorSignalLevel(const UnitParameters& p, CommandView& view) {
    // nullopt when the firmware version needed to choose the command is unknown; that case gets
    // its own result.
    const std::optional<bool> newer = NewerSignalCommand(p, view);
    if (!newer)
        return SignalVersionMissing(p, view);
    // Nothing is sent when the identifier field is empty.
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    const QString level = RunSignalMonitor(p, *newer);
    view.endCommand();
    // Failed when no reading was ever shown, otherwise Done with the last level as text.
    return {level.isEmpty() ? CommandOutcome::Failed : CommandOutcome::Done, level};
}

void mnuSinal_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("signal"), MonitorSignalLevel(p, view).outcome, view);
}

void mnuStatus_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    const CommandResult r = ReadStatusReport(p, view);
    KeepWindowEvent(p, QStringLiteral("status"), r.outcome, view,
                    [&r](HistoryEvent& e) { e.counters = r.text; });
}

void mnuVersionGSM_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    const CommandResult r = ReadModuleInformation(
        p, view, [&w](const QString& text) { ShowModuleInformation(w, text); });
    KeepWindowEvent(p, QStringLiteral("modem"), r.outcome, view,
                    [&r](HistoryEvent& e) { e.modem = r.text.trimmed(); });
}

void mnuSMS_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    // SendTestSms yields the outcome directly; the other operations here return a CommandResult.
    KeepWindowEvent(p, QStringLiteral("sms"), SendTestSms(p, view, [&w] { BringToFront(w); }),
                    view);
}

void mnuTrocaSimCard_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("sim-switch"),
                    SwitchSimCard(p, view, [&w] { BringToFront(w); }).outcome, view);
}

void mnuLeSimCard_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("sim"),
                    ReadSimCard(p, view, [&w] { BringToFront(w); }).outcome, view);
}

void mnuResetCPU_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("reset-cpu"), ResetCpu(p, view), view);
}

void mnuReset_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("reset-watchdog"), ResetWatchdog(p, view), view);
}

// showNormal undoes minimizing or maximizing, raise puts the window above its siblings, and
// activateWindow asks for keyboard focus.
void BringToFront(frmTerminal& w) {
    w.showNormal();
    w.raise();
    w.activateWindow();
}
