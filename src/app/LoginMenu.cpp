/*
 * Runs login, logout, run, stop and debug mode on the form's parameters. Login and logout get
 * callbacks that switch the window between its logged-in and logged-out states, and only login is
 * recorded in the window history.
 */
#include "LoginMenu.h"

#include "DiagnosticsMenu.h"
#include "ParameterForm.h"
#include "TerminalStates.h"
#include "WindowHistory.h"
#include "frmTerminal.h"
#include "operations/LoginCommands.h"
#include "operations/frmDebug.h"

#include <QAction>

void mnuLogin_Click(frmTerminal& w) {
    TerminalView view(w);
    const UnitParameters p = FormParameters(w);
    KeepWindowEvent(p, QStringLiteral("login"),
                    Login(p, view, w.unitWait, [&w] { ApplyLoggedInState(w); }), view);
}

void mnuLogout_Click(frmTerminal& w) {
    TerminalView view(w);
    Logout(FormParameters(w), view, [&w] { ApplyLoggedOutState(w); });
}

void mnuExecutar_Click(frmTerminal& w) {
    TerminalView view(w);
    RunApplication(FormParameters(w), view);
}

void mnuParar_Click(frmTerminal& w) {
    TerminalView view(w);
    StopApplication(FormParameters(w), view);
}

void mnuDepurar_Click(frmTerminal& w) {
    TerminalView view(w);
    // The first callback keeps the menu tick in step with debug mode; the second shows the debug
    // window modally, unloads it and raises the main window.
    const DebugModeWindow window{[&w](bool on) { w.mnuDepurar->setChecked(on); },
                                 [&w] {
                                     DebugWindow().exec();
                                     UnloadDebugWindow();
                                     BringToFront(w);
                                 }};
    DebugMode(FormParameters(w), view, w.unitWait, window);
    // Makes sure the debug window is unloaded however DebugMode ended.
    if (DebugWindowLoaded())
        UnloadDebugWindow();
}

void mnuCancel_Click(frmTerminal& w) {
    // Only raises the flag; waits that share unitWait see it and stop.
    w.unitWait.cancel = true;
}
