#pragma once
#include "UnitFacts.h"
#include "UnitList.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Interrupt;

// How one unit's run ended.
struct UnitOutcome {
    UnitEntry unit;
    int exitCode = -1;    // -1: not started (the run was interrupted)
    bool skipped = false; // done already, as the --skip-done record shows
    QString reason;       // what the unit's run said went wrong
    QByteArray output;    // what it printed on standard output
    QDateTime start;
    double seconds = 0.0;
    UnitFacts facts; // what the run handed over for the record
};

// What every unit's run shares: this program, the words common to every
// unit (the command and the options that are not the list's), the command,
// and how many units run at a time.
struct UnitRunPlan {
    QString program;
    QStringList common;
    CliCommand command = CliCommand::Version;
    int jobs = 1;
    QString batch; // the run's id, which every unit's history event names
};

// Runs the command for every unit not skipped, jobs at a time, each in a
// child process that gets its line, identifier and file on its command line
// (the file after "--") and its password and values in its environment.
// Units on the same device run one after another.  One unit's failure does
// not stop the others.  ended is called as each unit ends, and for each unit
// an interrupt kept from starting; an interrupt ends the running ones.
void RunUnits(QList<UnitOutcome>& outcomes, const UnitRunPlan& plan, Interrupt* interrupt,
              const std::function<void(const UnitOutcome&)>& ended);

// The program's exit code for a list of outcomes: 0 when every unit is done,
// 1 when the only failures are differences found by diff, else 3.
int UnitListExitCode(const QList<UnitOutcome>& outcomes);
// How the unit ended, in a word: "ok", "diferenças", "falhou", "não
// executado" or "já feito".
QString UnitResult(const UnitOutcome& outcome);
// One line per unit: its row, identifier, address and result.
QString UnitLine(const UnitOutcome& outcome);
// The last line: how many units were done, failed, skipped and not run.
QString UnitSummary(const QList<UnitOutcome>& outcomes);
