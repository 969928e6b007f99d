#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

namespace sim {

// One frame singled out for misbehaviour: the nth frame from now that the
// unit hears (of command `code`, or of any command with -1).
struct FrameFault {
    enum class Kind {
        Unheard,   // the frame never reaches the unit (lost on the way)
        Dropped,   // the unit acts on it, but its reply is lost
        Late,      // its reply waits `ms` before its first byte
        Duplicate, // its reply goes out twice, the copy `ms` after
        Corrupt,   // its reply's first answer byte (after the command it repeats) is
                   // altered, and the CRC no longer holds
        Foreign,   // its reply carries identifier `id`
        Cut,       // its reply loses its CRC and end byte
    };
    Kind kind = Kind::Late;
    int nth = 1;
    int code = -1;
    int ms = 0;
    quint16 id = 0;
};

// Misbehaviour on request, so that tests can see how the tool copes.
struct Faults {
    bool silent = false;             // no reply at all
    int dropReplies = 0;             // the next N replies are swallowed
    bool badCrc = false;             // replies carry a wrong CRC
    QByteArray noise;                // bytes sent in front of every reply
    int burstSize = 0;               // > 0: replies leave in pieces of this many bytes ...
    int burstGapMs = 0;              // ... this far apart
    int replyDelayMs = 0;            // slow line: every reply waits this long before its first
                                     // byte, after the reply before it
    int roundTripMs = 0;             // a relay: every reply's first byte leaves this long after
                                     // its request was heard, each reply on its own
    bool dropAfterNextFrame = false; // the next frame on TCP is taken, not answered,
                                     // and the connection is closed
    QByteArray replaceReplies;       // non-empty: these bytes go out in place of every reply
    QSet<int> ignoredWrites;         // parameters by command code that are acknowledged
                                     // as usual but not stored
    bool neverRestarts = false;      // after a reset the unit stays quiet for good
    int dropNthReply = 0;            // > 0: the Nth reply from now is swallowed, once
    int closeAfterCommand = -1;      // >= 0: on TCP, the connection is closed once the
                                     // reply to this command has gone out (a relay that
                                     // hangs up), each time it is answered
    bool hangUpWhileRestarting = false; // on TCP, every frame heard during a restart
                                        // closes the connection (a relay that drops
                                        // the tool until the unit is back)
    int silentAfterCommand = -1;        // >= 0: once this command is answered the unit says
                                        // nothing more, the connection left open
    int rxFrames = -1;                  // >= 0: while a reply is on its way the unit
                                        // holds this many more frames; further ones are
                                        // lost (-1: it holds them all)
    QList<FrameFault> frameFaults;      // each applies once, then is gone
};

} // namespace sim
