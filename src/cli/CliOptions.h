#pragma once
#include "connection/ConnectionSettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What quellmar-cli ends with.
enum class ExitCode {
    Done = 0,
    Differences = 1,   // diff found fields that differ
    Usage = 2,         // bad usage, a check rule failed, or a confirmation needs --yes
    Unit = 3,          // the unit did not answer, refused, or a step failed
    Output = 4,        // the standard output could not be written
    HungUp = 129,      // SIGHUP (the terminal closed), as shells count it: 128 + the signal
    Interrupted = 130, // SIGINT (Ctrl-C)
    Terminated = 143,  // SIGTERM
};

// Check: a unit list's checks alone, for no command in particular.
enum class CliCommand { Version, Read, Write, Diff, Firmware, Status, Signal, Report, Check };

// Parameters given beside the configuration file, by their read --json keys.
using ParameterValues = QList<QPair<QString, QString>>;

// Where the unit password comes from, in the order they are tried.
struct PasswordSource {
    QString digits; // --password
    QString file;   // --password-file
    bool fromEnvironment = false;
};

// One invocation of quellmar-cli, as parsed from its arguments.
struct CliOptions {
    ConnectionSettings connection;
    QString serialDevice; // --serial or --modem: the device path
    QString phone;        // --modem: the number dialled
    QString id;           // --id, as typed
    PasswordSource password;
    bool yes = false;
    CliCommand command = CliCommand::Version;
    QString file; // write/diff: the configuration file; firmware: the image
    QString out;  // read and report --out
    bool json = false;
    bool verify = false;             // write --verify
    std::optional<int> startPercent; // firmware --start
    bool resume = false;             // firmware --resume
    bool sameVersionOk = false;      // firmware --same-version-ok
    bool quiet = false;              // --quiet: no progress lines
    ParameterValues values;          // over the file's values (a unit list's row)
    QString units;                   // --units FILE.csv
    int jobs = 1;
    bool checkOnly = false; // --units FILE check [COMMAND]: the checks, no unit touched
    QString results;        // --results FILE: one record per unit
    QString skipDone;       // --skip-done FILE: the units that record shows done are skipped
    QString operatorName;   // --operator NAME: who the record and the history say ran it
    QString failedList;     // --failed-list FILE: the rows that did not end well, as a list
    QString historyFile;    // --history FILE: the unit history kept there
    bool noHistory = false; // --no-history: this run is not kept in the unit history
    bool noBackup = false;  // write --no-backup: no read of the unit before writing
};

// The parse: options, or the message that says what is wrong with the arguments.
struct CliParse {
    std::optional<CliOptions> options;
    QString error;
    bool help = false;
    bool version = false; // --version alone: the program's own version
};

CliParse ParseCliArguments(const QStringList& arguments);
// The command's word on the command line ("version", "read" …).
QString CliCommandName(CliCommand command);
// What --version prints, and the record's "tool": "quellmar-cli 1.2.3".
QString CliVersionText();
QString CliUsage();
