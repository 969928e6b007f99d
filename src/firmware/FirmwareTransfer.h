#pragma once
#include "operations/CommandOutcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class CommandView;
class UnitParameters;

// What a firmware transfer asks of the window that runs it.
struct FirmwareWindow {
    // The file dialog's remembered filter and file name: the image filter
    // before the choice, the chosen image after it.
    std::function<void(const QString& filter, const QString& fileName)> rememberImageFile;
    // The share of blocks, in per cent from the first, that the transfer skips.
    std::function<int()> askStartPercentage;
    // The image named beforehand (the command line); empty: the file dialog asks.
    QString imagePath;
};

// After three confirmations, writes the chosen image's data bytes into the
// unit's memory block by block, then its end address and checksum, sets the
// flag that makes the unit take up the new firmware and resets the unit.
// Each of the last four steps can be retried after a fresh login with the
// parameter set's password.  Any other failure ends the transfer and goes to
// the log only.  Done when every step was acknowledged.
CommandOutcome SendFirmware(const UnitParameters& p, CommandView& view,
                            const FirmwareWindow& window = {});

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
