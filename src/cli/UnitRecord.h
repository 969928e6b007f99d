#pragma once
#include "UnitRun.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <optional>

// The --results record: one JSON object per unit and line (row, id,
// address, command, exit code, result, reason, the firmware before and after
// for firmware, start time, duration), appended and flushed as each unit
// ends, so that a run cut short keeps what was done.  Never a password or a
// parameter value.
class UnitRecord {
public:
    // The reason the record cannot be opened for appending, or none.
    std::optional<QString> open(const QString& path);
    // The reason the line could not be written, or none.
    std::optional<QString> append(const UnitOutcome& outcome, const QString& command);

private:
    QFile m_file;
};

// The units a record shows done — run with exit 0 — by their address,
// identifier and command; the reason the record cannot be read, or none.
std::optional<QString> DoneUnits(const QString& path, QSet<QString>& done);
// The same from the record's bytes: the number of the first line that is no
// record (a cut last line, or one cut and closed, is skipped), or none.
std::optional<qsizetype> DoneUnitsIn(const QByteArray& bytes, QSet<QString>& done);
// How a unit and command are named in that set.
QString DoneKey(const QString& address, const QString& id, const QString& command);
