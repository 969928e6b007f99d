#pragma once
#include "unit/ParameterDiff.h"
#include "unit/UnitParameters.h"

#include <QList>
#include <QStringList>

class CommandView;

// The unit read into a second parameter set, set beside the operator's.
struct UnitComparison {
    // The read ran to its end and every field it decodes took a value.
    bool ok = false;
    UnitParameters unit;
    // Every compared field (CompareParameters), when ok.
    QList<FieldComparison> rows;
};

// Reads the unit into a copy of mine (its identifier and password address the
// unit) and compares, each text with what the unit holds, not with what the
// read shows of it.  mine itself is never changed; a read that fails has
// shown its own messages and gives no rows.
UnitComparison CompareWithUnit(const UnitParameters& mine, CommandView& view);

// The rows worth showing: the fields that differ, then those the unit's
// firmware does not read back.
QList<FieldComparison> ShownDifferences(const QList<FieldComparison>& rows);

struct WriteVerification {
    // The unit was read back (a failed read has shown its own messages).
    bool ok = false;
    // The captions of the sent fields the unit does not hold, in the order sent.
    QStringList notTaken;
    // Their comparison rows: what was sent beside what the unit holds, secrets masked.
    QList<FieldComparison> notTakenRows;
};

// After a write: reads the unit back into a copy of written (the set as the
// unit should hold it) and tells the operator which of the sent fields did
// not take, or that the unit holds them all.  Fields the unit's firmware does
// not read back are not judged.
WriteVerification VerifyWrite(const UnitParameters& written, const QList<ParameterField>& sent,
                              CommandView& view);
