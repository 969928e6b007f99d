#pragma once
#include "operations/CommandOutcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class CommandView;
class UnitParameters;
struct UnitWaitState;

// Whether a transfer of the image that an earlier transfer to the same unit
// left unfinished goes on from the first block the unit did not acknowledge.
enum class ResumeChoice {
    Ask, // "A transferência anterior parou no bloco N de M (14/12 10:32). Continuar a partir dele?"
    Always, // without asking (the command line's --resume); nothing to resume: the whole image
    Never,  // the start percentage decides, as for any other image
};

// What a firmware transfer asks of the window that runs it.
struct FirmwareWindow {
    // The file dialog's remembered filter and file name: the image filter
    // before the choice, the chosen image after it.
    std::function<void(const QString& filter, const QString& fileName)> rememberImageFile;
    // The share of blocks, in per cent from the first, that the transfer skips.
    std::function<int()> askStartPercentage;
    // The image named beforehand (the command line); empty: the file dialog asks.
    QString imagePath;
    ResumeChoice resume = ResumeChoice::Ask;
    // The operator's cancel of the wait for the unit after the reset, besides
    // the runner's "Cancelar"; none: the runner's only.
    UnitWaitState* wait = nullptr;
    // Shows the versions before and after the transfer; empty: a message box.
    std::function<void(const QString& versions)> showVersions = {};
    // A unit that comes back with the version it had is a success (the same
    // image sent again on purpose); otherwise the transfer failed.
    bool sameVersionOk = false;
};

// After three confirmations, asks the unit's version, writes the chosen
// image's data bytes into the unit's memory block by block, then its end
// address and checksum, sets the flag that makes the unit take up the new
// firmware and resets the unit.  Each of the last four steps can be retried
// after a fresh login with the parameter set's password.  Then waits for the
// unit to come back and shows its version before and after (NewFirmwareCheck.h).
// A damaged image is refused before anything is sent (FirmwareImage.h).
// While the blocks go out, the first one not yet acknowledged is remembered
// for a later transfer of the same image to the same unit over the same line
// (FirmwareResume.h).
// Any other failure ends the transfer and goes to the log only.  Done when
// every step was acknowledged and the unit came back telling its version.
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
