#pragma once
#include <QByteArray>

class CommandView;
class UnitParameters;

// Asks the unit for its firmware version: the version reply (unescaped, start
// byte at index 0), or an empty array when the query was refused or failed.
// Sets the current unit identifier from "Id NORVA:".
QByteArray GetFirmwareVersion(const UnitParameters& p, CommandView& view);
