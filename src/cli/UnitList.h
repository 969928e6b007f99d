#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Interrupt;

// One row of a --units list: a unit behind a TCP relay.
struct UnitEntry {
    QString id;
    QString host;
    QString port;
    QString password;
    QString file; // write, diff: the unit's configuration file; read: where --out goes
};

// Reads a list of units: comma-separated columns id, host, port, password,
// file; a first line naming the columns and blank lines are skipped.  On a
// malformed row, error names its line and the list is empty.
QList<UnitEntry> ReadUnitList(const QString& fileName, QString& error);

// How one unit's run ended.
struct UnitOutcome {
    UnitEntry unit;
    int exitCode = -1; // -1: not started (the run was interrupted)
    QString reason;    // the last line the unit's run reported
    QByteArray output; // what it printed on standard output
};

// Runs the command for every unit, jobs at a time, each in a child process
// of this program (program, with arguments common to every unit) that gets
// its relay, identifier and file on its command line and its password in
// its environment.  One unit's failure does not stop the others.  An
// interrupt stops starting units and ends the running ones.
QList<UnitOutcome> RunUnits(const QList<UnitEntry>& units, const QString& program,
                            const QStringList& common, const QStringList& commandWords,
                            bool fileIsOut, int jobs, Interrupt* interrupt);

// The program's exit code for a list of outcomes: 0 when every unit is done,
// 1 when the only failures are differences found by diff, else 3.
int UnitListExitCode(const QList<UnitOutcome>& outcomes);
// One line per unit: identifier, relay and result.
QString UnitLine(const UnitOutcome& outcome);
