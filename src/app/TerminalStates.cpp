/*
 * Keeps the main window's enabled controls in step with login. Two tables state, for each listed
 * menu action and numbered toolbar button, whether it is enabled when logged out and when logged
 * in, and apply sets them all. LoggedIn reads the state back from the Logout action. It is right
 * only while nothing else enables or disables that action. The progress helpers show and clear the
 * progress bar and status text around a command.
 */
#include "TerminalStates.h"

#include "frmTerminal.h"

#include <QAction>
#include <QProgressBar>
#include <QStatusBar>

namespace {

struct MenuState {
    QAction* frmTerminal::*item;
    bool loggedOut;
    bool loggedIn;
};

// Actions missing from this table, such as mnuNew, mnuOpen and mnuCancel, are left untouched by
// either state.
constexpr MenuState kMenuStates[] = {
    {&frmTerminal::mnuExecutar, false, true},     {&frmTerminal::mnuParar, false, true},
    {&frmTerminal::mnuGravar, false, true},       {&frmTerminal::mnuLer, false, true},
    {&frmTerminal::mnuLogin, true, true},         {&frmTerminal::mnuLogout, false, true},
    {&frmTerminal::mnuIO, false, true},           {&frmTerminal::mnuAN, true, true},
    {&frmTerminal::mnuSinal, false, true},        {&frmTerminal::mnuVersionFirmware, false, true},
    {&frmTerminal::mnuStatus, false, true},       {&frmTerminal::mnuVersionGSM, false, true},
    {&frmTerminal::mnuDepurar, false, true},      {&frmTerminal::mnuResetCPU, false, true},
    {&frmTerminal::mnuReset, false, true},        {&frmTerminal::mnuSendFirmware, false, true},
    {&frmTerminal::mnuTrocaSimCard, false, true}, {&frmTerminal::mnuLeSimCard, false, true},
    {&frmTerminal::mnuMonitor, true, true},       {&frmTerminal::mnuComparar, false, true},
    {&frmTerminal::mnuHistorico, true, true},
};

struct ButtonState {
    int number;
    bool loggedOut;
    bool loggedIn;
};

// Numbers are toolbar positions passed to tbButton. kCancelButton is off in both states, so apply
// never enables it.
constexpr ButtonState kButtonStates[] = {
    {1, true, true},   {2, true, true},   {3, true, true},
    {5, true, true},   {7, true, true},   {8, false, true},
    {9, false, true},  {10, false, true}, {12, false, true},
    {13, false, true}, {15, false, true}, {frmTerminal::kCancelButton, false, false},
    {19, true, true},
};

void apply(frmTerminal& w, bool loggedIn) {
    for (const MenuState& s : kMenuStates)
        (w.*s.item)->setEnabled(loggedIn ? s.loggedIn : s.loggedOut);
    for (const ButtonState& s : kButtonStates)
        w.tbButton(s.number)->setEnabled(loggedIn ? s.loggedIn : s.loggedOut);
}

} // namespace

void ApplyLoggedOutState(frmTerminal& w) {
    apply(w, false);
}

void ApplyLoggedInState(frmTerminal& w) {
    apply(w, true);
}

bool LoggedIn(const frmTerminal& w) {
    // Login is not stored separately: it is taken from mnuLogout, which the table enables only
    // when logged in.
    return w.mnuLogout->isEnabled();
}

void ShowProgress(frmTerminal& w, int value, const QString& status) {
    w.ProgressBar1->setValue(value);
    w.sbrStatus->showMessage(status);
}

QString StatusText(const frmTerminal& w) {
    return w.sbrStatus->currentMessage();
}

void EndCommand(frmTerminal& w) {
    ShowProgress(w, 0, QString());
    // The cancel request is cleared here, so the next command starts with it false.
    w.unitWait.cancel = false;
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(false);
}
