#include "DiagnosticsMenu.h"

#include "ParameterForm.h"
#include "frmTerminal.h"
#include "operations/Diagnostics.h"
#include "operations/frmDebug.h"

#include <QTextEdit>

namespace {

// The module's identification in a freshly loaded debugger window.
void ShowModuleInformation(frmTerminal& w, const QString& text) {
    if (DebugWindowLoaded())
        UnloadDebugWindow(); // a fresh load starts with an empty text
    frmDebug& viewer = DebugWindow();
    if (!text.isEmpty()) {
        viewer.txtRecv1->moveCursor(QTextCursor::End);
        viewer.txtRecv1->insertPlainText(text);
    }
    viewer.exec();
    UnloadDebugWindow();
    BringToFront(w);
}

} // namespace

void mnuSinal_Click(frmTerminal& w) {
    TerminalView view(w);
    MonitorSignalLevel(FormParameters(w), view);
}

void mnuStatus_Click(frmTerminal& w) {
    TerminalView view(w);
    ReadStatusReport(FormParameters(w), view);
}

void mnuVersionGSM_Click(frmTerminal& w) {
    TerminalView view(w);
    ReadModuleInformation(FormParameters(w), view,
                          [&w](const QString& text) { ShowModuleInformation(w, text); });
}

void mnuSMS_Click(frmTerminal& w) {
    TerminalView view(w);
    SendTestSms(FormParameters(w), view, [&w] { BringToFront(w); });
}

void mnuTrocaSimCard_Click(frmTerminal& w) {
    TerminalView view(w);
    SwitchSimCard(FormParameters(w), view, [&w] { BringToFront(w); });
}

void mnuLeSimCard_Click(frmTerminal& w) {
    TerminalView view(w);
    ReadSimCard(FormParameters(w), view, [&w] { BringToFront(w); });
}

void mnuResetCPU_Click(frmTerminal& w) {
    TerminalView view(w);
    ResetCpu(FormParameters(w), view);
}

void mnuReset_Click(frmTerminal& w) {
    TerminalView view(w);
    ResetWatchdog(FormParameters(w), view);
}

void BringToFront(frmTerminal& w) {
    w.showNormal();
    w.raise();
    w.activateWindow();
}
