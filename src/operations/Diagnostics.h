#pragma once
#include "CommandOutcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CommandView;
class UnitParameters;

// The diagnostics commands: signal level, status report with its counter
// reset, radio module information, active SIM card and the switch to the
// other one, a test SMS and the two resets.  Each checks "Id NORVA:" (message
// and focus, nothing sent), reports through view and ends the command there.
// toFront brings the main window back in front once the unit has answered.

// Whether the unit's firmware answers command 83 for its signal level, asked
// through the version query; else the radio module's "AT+CSQ" is used (and
// always while the unit's answers are ignored).  Nothing when the unit told
// no version: the signal command then ends (SignalVersionMissing).
std::optional<bool> NewerSignalCommand(const UnitParameters& p, CommandView& view);
// How the signal command ends when the version query brought no version:
// the identifier check first, then the command's own message.
CommandResult SignalVersionMissing(const UnitParameters& p, CommandView& view);
// The question for the signal level: command 83 (no payload), or "AT+CSQ"
// through the radio module's text command.
struct SignalRequest {
    std::uint8_t cmd;
    QByteArray payload;
};
SignalRequest SignalLevelRequest(bool newer);
inline const QString kSignalCaption = QStringLiteral("Lendo sinal da antena...");
// One reading of the signal level, without the monitor window (the command line).
CommandResult ReadSignalLevel(const UnitParameters& p, CommandView& view);
// The status report, shown and returned as text; then the counter reset on "Sim".
CommandResult ReadStatusReport(const UnitParameters& p, CommandView& view);
// The radio module's identification ("ATI8"), handed to show (also when the
// reply is too short, then empty) and returned as text.
CommandResult ReadModuleInformation(const UnitParameters& p, CommandView& view,
                                    const std::function<void(const QString&)>& show = {});
// Asks the phone number and sends it a test SMS.
CommandOutcome SendTestSms(const UnitParameters& p, CommandView& view,
                           const WindowStep& toFront = {});
// The active SIM card, after switching to the other one or as it is; the
// text is the message shown, with the access points of the two cards.
CommandResult SwitchSimCard(const UnitParameters& p, CommandView& view,
                            const WindowStep& toFront = {});
CommandResult ReadSimCard(const UnitParameters& p, CommandView& view,
                          const WindowStep& toFront = {});
// After a warning, the unit goes into programming mode by a CPU reset or a
// watchdog reset, whatever it answers, and the device programmer tool starts.
CommandOutcome ResetCpu(const UnitParameters& p, CommandView& view);
CommandOutcome ResetWatchdog(const UnitParameters& p, CommandView& view);

// The settings key naming the device programmer tool the resets start.
inline const QString kProgrammerSection = QStringLiteral("Tools");
inline const QString kProgrammerKey = QStringLiteral("Programmer");
