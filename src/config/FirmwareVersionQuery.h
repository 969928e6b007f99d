#pragma once
#include "runner/CommandConnection.h"

#include <QByteArray>

class CommandView;
class UnitParameters;

// Asks the unit for its firmware version: the version reply (unescaped, start
// byte at index 0), or an empty array when the query was refused or failed.
// Sets the current unit identifier from "Id NORVA:".  Within one command
// connection a unit is asked once: a later query gets the version it told.
QByteArray GetFirmwareVersion(const UnitParameters& p, CommandView& view);
// The same with the time the unit took to answer when it was asked (none when
// no version came).
KeptVersion AskFirmwareVersion(const UnitParameters& p, CommandView& view);
// The unit restarts (a new image): its next query asks it again.
void ForgetFirmwareVersions();
