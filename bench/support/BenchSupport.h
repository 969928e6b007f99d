#pragma once
#include "connection/ConnectionSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace sim {
class Simulator;
}

// What every benchmark program shares: a private settings folder, options,
// the two pacings, the wire time of what travelled and a plain text table.

// Points the settings store, the error log and the firmware resume records at
// a fresh folder under the temporary folder ($TMPDIR: bench/run.sh puts it on
// the disk of the build), and the display at "offscreen" (quieting its
// warnings), so a benchmark never touches the user's profile.  Returns the folder.
// Call before the application object is made.
QString UsePrivateEnvironment();
// The kind of file system a path lies on ("ext2/3/4", "tmpfs (memory, not a disk)" …).
QString FileSystemOf(const QString& path);

// "--name N" among the arguments, or fallback.
int IntOption(const QStringList& args, const QString& name, int fallback);
bool HasOption(const QStringList& args, const QString& name);

// The two pacings in table order, and their column names.
inline constexpr Pacing kPacings[] = {Pacing::Events, Pacing::Ticks};
QString PacingName(Pacing pacing);

// Bytes both ways as the unit saw them on its line (every frame received and sent).
qint64 WireBytes(const sim::Simulator& unit);
// Ten bits per character at the given speed.
double WireSeconds(qint64 bytes, int bitsPerSecond);

// Seconds of wall time a call takes.
double WallSeconds(const std::function<void()>& call);
// The process's CPU time so far (user and system), in seconds.
double CpuSeconds();

// Figures as text: seconds with three decimals, a ratio with two, or "-".
QString Seconds(double s);
QString Ratio(double r);
QString Percent(double p);

// A plain text table: the first column left-aligned, the others right-aligned.
class Table {
public:
    explicit Table(QStringList header) : m_rows{std::move(header)} {}
    void add(QStringList row) { m_rows.append(std::move(row)); }
    void print() const;

private:
    QList<QStringList> m_rows;
};

// Prints a line to standard output at once (the runs are long).
void Say(const QString& line);
