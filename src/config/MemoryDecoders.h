#pragma once
#include "link/Failure.h"

#include <QByteArray>

class QComboBox;
class frmTerminal;

// The unit's parameter memory, fetched in parts by older firmware, decoded
// into the main window's fields.  Indexes count the bytes of the reply frame
// (0 the start byte, 3 the reply code, payload from 6); the last index is the
// frame's end byte.

// What the legacy layout depends on, taken from the firmware version once.
struct LegacyBands {
    int v = 0;
    bool secondProfile = false;
    bool security = false;
    bool hostNames = false;
};

// The read's failure rule: progress and status reset, the "Erro" box, and on
// with the next statement.
void ReportReadFailure(frmTerminal& w, const Failure& f);
template <typename Step> void ReadStatement(frmTerminal& w, Step&& step) {
    try {
        step();
    } catch (const Failure& f) {
        ReportReadFailure(w, f);
    }
}

// The value kinds both read strategies decode; each fails (subscript) on a
// byte the reply lacks.
int ReplyByte(const QByteArray& reply, qsizetype index);
// Index k + 256 × index k + 1, in decimal.
QString ReplyWord(const QByteArray& reply, int k);
// Indexes k to k + 3 in decimal joined by ".".
QString ReplyAddress(const QByteArray& reply, int k);
// Selects a list entry; an entry the list lacks is refused (invalid property).
void SelectListEntry(QComboBox* box, int index);
// Speed code at k, parity code at k + 1, delay at k + 2, each its own
// statement.  255 leaves a control as it is; parity code 3 checks two stop
// bits, whose window rule then keeps the parity "None".
void SerialRecord(frmTerminal& w, const QByteArray& reply, int k);

// Legacy layout, parts 1 to 4 (the replies to part numbers 0 to 3).  A byte
// the reply lacks is reported by the read's rule and decoding goes on.  Part
// 2 also sets the firmware caption from the version reply.
void LegacyPart1(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands);
void LegacyPart2(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands,
                 const QByteArray& version);
void LegacyPart3(frmTerminal& w, const QByteArray& reply, const LegacyBands& bands);
void LegacyPart4(frmTerminal& w, const QByteArray& reply);

// Map 20b0 (firmware 2.3.0 builds 0 to 3).  A byte the reply lacks ends the
// decoder: reported by the read's rule, then logged and shown under the
// decoder's name; the fields decoded before it keep their new values.
void cmdLer_20b0_Part1(frmTerminal& w, const QByteArray& reply);
void cmdLer_20b0_Part2(frmTerminal& w, const QByteArray& reply);
void cmdLer_20b0_Part3(frmTerminal& w, const QByteArray& reply);
void cmdLer_20b0_Part4(frmTerminal& w, const QByteArray& reply);
