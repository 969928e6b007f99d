#pragma once
#include "link/Failure.h"
#include "unit/UnitParameters.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <initializer_list>

class CommandView;

// The unit's parameter memory, fetched in parts by older firmware, decoded
// into the parameter set.  Indexes count the bytes of the reply frame (0 the
// start byte, 3 the reply code, payload from 6); the last index is the
// frame's end byte.  No value is read past the end of the payload.

// What the legacy layout depends on, taken from the firmware version once.
struct LegacyBands {
    int v = 0;
    bool secondProfile = false;
    bool security = false;
    bool hostNames = false;
};

// The fields one read leaves as they were because the unit's answer lacked
// their bytes or held a check-box value other than 0 or 1, shown once when
// the read ends; and the texts the unit's answers held, byte for byte.
class ReadReport {
public:
    void notChanged(std::initializer_list<ParameterField> fields);
    // The fields named so far, each once, in the order they were named.
    const QList<ParameterField>& fields() const { return m_fields; }
    // The unit stopped answering before the read's end: the box says so.
    void unitStoppedAnswering() { m_stopped = true; }
    // One box naming every field left as it was; none when there is none.
    void show() const;

    // What the unit holds in a text field the read has just set.
    void holds(ParameterField field, const QByteArray& text) { m_held.insert(field, text); }
    // The field has just been set from a value that is no text (an address).
    void holdsNoText(ParameterField field) { m_held.remove(field); }
    const HeldTexts& heldTexts() const { return m_held; }

private:
    QList<ParameterField> m_fields;
    HeldTexts m_held;
    bool m_stopped = false;
};

// The read's failure rule: progress and status reset, the "Erro" box, and on
// with the next statement.
void ReportReadFailure(CommandView& view, const Failure& f);
template <typename Step> void ReadStatement(CommandView& view, Step&& step) {
    try {
        step();
    } catch (const Failure& f) {
        ReportReadFailure(view, f);
    }
}

// One statement that sets the fields named: when the reply lacks a byte it
// needs, the fields keep their values and go into the report.  Any other
// failure passes on.
template <typename Step>
void UntouchedWhenMissing(ReadReport& report, std::initializer_list<ParameterField> fields,
                          Step&& step) {
    try {
        step();
    } catch (const Failure& f) {
        if (f.number() != static_cast<int>(FailureNumber::SubscriptOutOfRange))
            throw;
        report.notChanged(fields);
    }
}
// The same, with any other failure reported by the read's rule.
template <typename Step>
void ReadField(CommandView& view, ReadReport& report, std::initializer_list<ParameterField> fields,
               Step&& step) {
    ReadStatement(view, [&] { UntouchedWhenMissing(report, fields, step); });
}

// The reply up to the end of its payload (length at bytes 4 and 5), so that
// its CRC and end byte are never taken for a value.
QByteArray PayloadPart(const QByteArray& reply);

// How the read shows a text the unit holds: only the bytes 33 to 125, each
// an ASCII character; spaces and every other byte are dropped.
QString ShownText(const QByteArray& held);
// A text field set from the unit's answer: it shows shown, and the report
// keeps what the unit holds.
void SetText(UnitParameters& p, ReadReport& report, ParameterField field, const QByteArray& held,
             const QString& shown);

// The value kinds both read strategies decode; each fails (subscript) on a
// byte the reply lacks.
int ReplyByte(const QByteArray& reply, qsizetype index);
// Index k + 256 × index k + 1, in decimal.
QString ReplyWord(const QByteArray& reply, int k);
// Indexes k to k + 3 in decimal joined by ".".
QString ReplyAddress(const QByteArray& reply, int k);
// The index of a list entry; an entry the list lacks is refused (invalid property).
int SelectListEntry(const QStringList& list, int index);
// A check box takes 0 or 1; any other byte (erased memory) leaves it as it
// was and puts the field into the report.
void CheckFromByte(ReadReport& report, bool& box, ParameterField field, int value);
// Speed code at k, parity code at k + 1, delay at k + 2, each its own
// statement.  255 leaves a value as it is; parity code 3 sets two stop bits,
// whose rule then keeps the parity "None".
void SerialRecord(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& value,
                  int k);

// Legacy layout, parts 1 to 4 (the replies to part numbers 0 to 3).  Each
// field is its own statement; a failure other than a missing byte is
// reported by the read's rule and decoding goes on.  Part 2 also shows the
// firmware caption from the version reply.
void LegacyPart1(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands);
void LegacyPart2(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands, const QByteArray& version);
void LegacyPart3(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply,
                 const LegacyBands& bands);
void LegacyPart4(UnitParameters& p, CommandView& view, ReadReport& report, const QByteArray& reply);

// Map 20b0 (firmware 2.3.0 builds 0 to 3).  Each field is its own statement;
// any failure other than a missing byte ends the decoder: reported by the
// read's rule, then logged and shown under the decoder's name.  Part 2 also
// shows the signal caption when the reply holds it.
void cmdLer_20b0_Part1(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply);
void cmdLer_20b0_Part2(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply);
void cmdLer_20b0_Part3(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply);
void cmdLer_20b0_Part4(UnitParameters& p, CommandView& view, ReadReport& report,
                       const QByteArray& reply);
