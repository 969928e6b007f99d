#pragma once
#include "CommandOutcome.h"

#include <QByteArray>
#include <QString>

class CommandView;
class UnitParameters;
struct UnitWaitState;

// Logging in to the unit and controlling its application, on the parameter
// set's "Id NORVA:" and "Senha:".  Each command checks the fields it needs
// (message and focus, nothing sent), reports through view and ends the
// command there.

// Login, then the firmware query for the firmware caption; on success
// loggedIn runs (the window's logged-in state) and the command waits 1 s on
// wait.  A failure on the way ends the login with the "Erro" box.
CommandOutcome Login(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                     const WindowStep& loggedIn = {});
// Login for a unit that may have taken a new identifier at a reset: when it
// is silent under "Id NORVA:" and NewId holds another one, that one is tried
// too; p's identifier becomes the one that answered.
CommandOutcome LoginFollowingNewId(UnitParameters& p, CommandView& view, UnitWaitState& wait);
// Logout; loggedOut runs whatever the unit answered, after a modem call is hung up.
CommandOutcome Logout(const UnitParameters& p, CommandView& view, const WindowStep& loggedOut = {});
// Run and stop of the unit's application (stop is refused over TCP).
CommandOutcome RunApplication(const UnitParameters& p, CommandView& view);
CommandOutcome StopApplication(const UnitParameters& p, CommandView& view);

// What debug mode asks of the window that runs it.
struct DebugModeWindow {
    std::function<void(bool on)> markDebugMode; // the menu's check mark
    WindowStep watch; // shows the unit's debug output until the operator closes it
};
// Debug mode on, a 1 s wait on wait, the watch, then a fresh login and debug
// mode off in one run.
CommandOutcome DebugMode(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                         const DebugModeWindow& window = {});

// The login payload: each character of the password as the byte of its digit
// ("8073" gives 08 00 07 03).  Failure (type mismatch) for a character that is
// not a decimal digit.
QByteArray PasswordDigits(const QString& password);
