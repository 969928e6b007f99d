#pragma once
#include <QByteArray>

class frmTerminal;

// Asks the unit for its firmware version: the version reply (unescaped, start
// byte at index 0), or an empty array when the query was refused or failed.
// Sets the current unit identifier from "Id NORVA:".
QByteArray GetFirmwareVersion(frmTerminal& w);

// "Versão do &Firmware": shows the unit's version to the operator.
void mnuVersionFirmware_Click(frmTerminal& w);
