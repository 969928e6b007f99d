#pragma once
#include "connection/ConnectionSettings.h"
#include "operations/CommandOutcome.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class CommandView;
class UnitParameters;
struct UnitWaitState;

// What a firmware transfer learned from the unit before its first block.
struct UnitBefore {
    QByteArray version;             // the version reply; empty when the unit told none
    std::optional<int> roundTripMs; // from the version query's send to its reply
};

// The version asked before the first block, with how long the unit took to answer.
UnitBefore AskVersionBefore(const UnitParameters& p, CommandView& view);

// What the check shows and accepts.
struct CheckOptions {
    // Shows the versions; empty: a message box.
    std::function<void(const QString&)> showVersions = {};
    // A unit back with the version it had is no failure (the same image on purpose).
    bool sameVersionOk = false;
};

// After the reset that ends a firmware transfer the unit restarts with its new
// image.  The check waits for it: it sends a login again and again, each try
// waiting RestartTryMs(), and takes any login acknowledgment that comes, until
// the unit answers, the restart deadline passes or the operator cancels (the
// runner's "Cancelar", Ctrl-C on the command line).  Then it asks the version
// and shows the version before and after:
//
//   "Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.1"
//
// with "A versão do firmware não mudou." when they are the same, or a line
// saying the change could not be checked when the version before is unknown.
// Done when the unit came back and told a new version (or its old one, with
// sameVersionOk; or any, when the one before is unknown); Failed otherwise,
// with "A unidade não respondeu após o reset." when the deadline passed.
CommandOutcome CheckNewFirmware(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                                const UnitBefore& before, const CheckOptions& options = {});

// "[Firmware] RestartWait": how many seconds the check waits for the unit (60).
double RestartWaitSeconds();

// How long one login try waits for the restarted unit: twice the round trip
// measured before the transfer, at most the reply time-out (which it is when
// no round trip was measured).  A relay or a modem holds on to what it is sent
// while the unit is away and would hand a row of tries over at once: there a
// try waits at least 0.5 s, one in flight at a time.  On a serial line nothing
// holds them: the tries go close together (at least 20 ms apart), so that the
// unit is found within a try of its first possible answer.
int RestartTryMs(int replyTimeoutMs, std::optional<int> roundTripMs, TransportKind transport);

// "V1.V2.V3.V4" of a version reply; "desconhecida" when it holds none.
QString VersionText(const QByteArray& reply);
// The lines the check shows.
QString VersionsText(const QByteArray& before, const QByteArray& after);
