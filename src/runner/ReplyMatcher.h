#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

// Whether a frame received while a step waits is that step's own reply.  The
// receiver has already checked the frame's CRC (a CRC field of 00 00 passes
// unchecked); here the frame must come from the unit the step addressed and,
// where its format names it, answer the step's command: an acknowledgment
// repeats the command as its first payload byte.  An acknowledgment carrying
// 0 instead, or a frame of the refusal code, is the unit saying no: the
// step's own answer, never dropped.  With comparison off (the operator's
// "Ignora resposta do hardware", and the commands that never compare) a frame
// of another reply code also counts, as such units answer; an acknowledgment
// must still name the step's command.
//
// Acknowledgments carry no sequence number, so a late reply of an earlier step
// that shares the command cannot be told apart here: the runner keeps those
// off the line by waiting out a reply time-out after any step that needed a
// retry.  Frames are unescaped link frames (identifier at 1 and 2, code at 3,
// payload from 6).
class ReplyMatcher {
public:
    enum class Verdict {
        Accepted, // the step's own reply: the step is done
        Refused,  // the step's own answer, and it is no
        Dropped,  // not the step's: counts as not received
    };
    struct Judgement {
        Verdict verdict = Verdict::Dropped;
        QString reason; // Dropped: why, for the error log
    };

    // What a step waits for: the unit it addressed and the command it sent.
    struct Awaited {
        std::uint16_t id = 0;
        std::uint8_t command = 0;
    };
    // The step of an expected acknowledgment, or of a request frame (the
    // bulk read expects no frame of its own); nothing for a frame too short.
    static bool FromExpected(const QByteArray& expected, Awaited& awaited);
    static bool FromRequest(const QByteArray& request, Awaited& awaited);

    static Judgement Judge(const QByteArray& frame, const Awaited& awaited, bool compareReplies);

    // Read requests and replies of firmware whose replies name their
    // parameter: the parameter a request (a wire frame) asks, its first
    // payload byte; the one a reply (unescaped) names, its last payload byte.
    // -1 when the frame holds none.
    static int RequestedParameter(const QByteArray& request);
    static int NamedParameter(const QByteArray& reply);
};
