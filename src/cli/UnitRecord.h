#pragma once
#include "UnitRun.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <optional>

// Who ran a batch, with what, where: the same on every line of its record.
struct BatchFacts {
    QString operatorName; // --operator, else the login name
    QString tool;         // CliVersionText()
    QString machine;      // the computer's host name
    QString batch;        // one id per run
    static BatchFacts Now(const QString& operatorName);
};

// The --results record: one JSON object per unit and line (row, id,
// address, command, exit code, result, reason, start time, duration, the
// batch's facts and the unit's: the firmware before, and after for
// firmware, the new identifier, template digest and values written), appended
// and flushed as each unit ends, so that a run cut short keeps what was
// done.  Never a password: the secrets written show as "***".
class UnitRecord {
public:
    // The reason the record cannot be opened for appending, or none.
    std::optional<QString> open(const QString& path, const BatchFacts& batch);
    // The reason the line could not be written, or none.
    std::optional<QString> append(const UnitOutcome& outcome, const QString& command);

private:
    QFile m_file;
    BatchFacts m_batch;
};

// The units a record shows done — run with exit 0 — by their address,
// identifier and command; the reason the record cannot be read, or none.
std::optional<QString> DoneUnits(const QString& path, QSet<QString>& done);
// The same from the record's bytes: the number of the first line that is no
// record (a cut last line, or one cut and closed, is skipped), or none.
std::optional<qsizetype> DoneUnitsIn(const QByteArray& bytes, QSet<QString>& done);
// How a unit and command are named in that set.
QString DoneKey(const QString& address, const QString& id, const QString& command);
