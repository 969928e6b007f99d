#pragma once
#include "MemoryDecoders.h"
#include "unit/UnitParameters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class CommandView;

// What the read knows of the unit's firmware, taken once from its version
// reply (all zero when the unit's answers are ignored).
struct ReadBands {
    int v = 0;
    bool matchByNumber = false;
    bool secondProfile = false;
    LegacyBands legacy;
};
// Failure when the reply holds no version.
ReadBands ReadBandsOf(const QByteArray& version);
// The fields a read decodes from the unit's answers for its firmware, each
// once.  Fields it only clears or presets because the
// firmware lacks them (the second profile, encryption, the duty cycle) and the
// signal caption are not among them.
QList<ParameterField> FieldsReadBack(const ReadBands& bands);

struct ReadOutcome {
    // The read ran to its end: the unit answered every part or parameter asked.
    bool ok = false;
    // What the unit's firmware reads back (FieldsReadBack), once its bands are known.
    QList<ParameterField> readBack;
    // The fields the read left as they were because the answer lacked their
    // bytes or held a check-box value other than 0 or 1.
    QList<ParameterField> notChanged;
    // The texts the unit's answers held, byte for byte, for the fields the
    // read set from them; the fields show them by the read's display rule.
    HeldTexts held;
    // The unit lost requests sent several at once: the read went on one at a time.
    bool overlapBroken = false;
};

// Reads the unit's parameters into p.  Firmware that answers each parameter
// on its own is asked parameter by parameter through the bulk read runner, in
// passes until every parameter has answered, the operator cancels, or two
// passes in a row bring no new reply (the parameters still unanswered are
// then named in the report and the read has failed).  Without
// the firmware version nothing is read.  Fields whose answer lacks their
// bytes, or holds a check-box value other than 0 or 1, keep their values and
// are named in one report at the end.  The fields decoded before a failure
// keep their new values.
ReadOutcome ReadParameters(UnitParameters& p, CommandView& view);

// The text of a parameter reply, given cut at the end of its value: length n
// at byte 7, characters from byte 8; only bytes 33 to 125 are kept.  Empty
// unless 0 < n < limit.  Failure when the value lacks a byte it needs.
QString GetReplyText(const QByteArray& reply, int limit);

// The reply entry of parameter number's request: the runner keeps one entry
// per request asked, in request order, each the request's own reply or the
// byte 0x00.  Empty unless the entry is a parameter reply, and (firmware that
// ends its reply with the parameter number) names this one.
QByteArray ReplyFor(int number, const QList<QByteArray>& asked, const QList<QByteArray>& replies,
                    bool matchByNumber);
// The parameter a read request asks for: its payload byte, at index 6 of the
// frame with its escapes undone; -1 for a frame too short.
int RequestedNumber(const QByteArray& request);
// Removes the first request for the parameter and its caption.
void RemoveRequest(int number, QList<QByteArray>& requests, QStringList& captions);
