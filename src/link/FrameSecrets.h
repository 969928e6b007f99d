#pragma once
#include "FrameLog.h"

// Where the secrets are in the traffic, so that they are blanked before a
// frame is kept anywhere: the password of a login (also the one the firmware
// transfer sends), the PIN and the two APN passwords a write sends, the same
// values in the unit's answers to reads of them, and the memory parts an older
// unit answers a read with (they hold the PIN and the APN passwords).
// A blanked byte is 00 in the entry's payload and marked in its mask.
//
// One per channel: an answer that does not name the parameter it carries is
// judged by the read request last sent on the same channel.
class FrameSecrets {
public:
    // Blanks what the entry must not show; a sent read request is remembered.
    void mask(LoggedFrame& entry);

private:
    int m_lastRead = -1; // the parameter or part number of the last read sent
};
