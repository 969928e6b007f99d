#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

class frmTerminal;

// "&Enviar Firmware": after three confirmations, writes the chosen image's
// data bytes into the unit's memory block by block, then its end address and
// checksum, sets the flag that makes the unit take up the new firmware and
// resets the unit.  Each of the last four steps can be retried after a fresh
// login.
void mnuSendFirmware_Click(frmTerminal& w);

// The payload of a memory write (commands 3 and 59): the start address and
// the byte count, each low byte first, then the bytes.
QByteArray MemoryWritePayload(std::int32_t address, const QByteArray& data);
// How many of count blocks a start percentage skips (halves round to even).
int SkippedBlocks(int percentage, int count);
// A marker value as the questions show it: upper-case hexadecimal, no leading zeros.
QString HexText(std::int32_t value);
// "Tempo restante: 1 min 20 s" (minutes only when there is one or more).
QString RemainingTimeText(int seconds);
// "Acumulando dados... " with the share read, to one decimal in the user's number format.
QString GatheringText(double percent);
