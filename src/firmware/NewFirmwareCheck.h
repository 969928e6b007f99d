#pragma once
#include "operations/CommandOutcome.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CommandView;
class UnitParameters;
struct UnitWaitState;

// After the reset that ends a firmware transfer the unit restarts with its new
// image.  The check waits for it: it logs in again with the parameter set's
// password, each try with the reply wait and retries of the connection
// settings, until the unit answers, the restart deadline passes or the
// operator cancels (the runner's "Cancelar", Ctrl-C on the command line).
// Then it asks the version and shows the version before and after.
//
//   "Firmware anterior: 2.3.1.0\nFirmware atual: 2.3.1.1"
//
// Done when the unit came back and told its version; Failed otherwise, with
// "A unidade não respondeu após o reset." when the deadline passed.
// showVersions shows the two lines; empty: a message box.
CommandOutcome CheckNewFirmware(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                                const QByteArray& versionBefore,
                                const std::function<void(const QString&)>& showVersions = {});

// "[Firmware] RestartWait": how many seconds the check waits for the unit (60).
double RestartWaitSeconds();

// "V1.V2.V3.V4" of a version reply; "desconhecida" when it holds none.
QString VersionText(const QByteArray& reply);
// The two lines the check shows.
QString VersionsText(const QByteArray& before, const QByteArray& after);
