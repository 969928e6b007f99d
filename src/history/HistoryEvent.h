#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// One thing a command did to one unit, as the unit history keeps it.  Events
// are never changed once kept; each carries an id of its own, so histories
// kept on several machines can be joined.
struct HistoryEvent {
    QString id;           // a UUID, made when the event is kept
    QDateTime at;         // UTC
    QString operatorName; // --operator, else the login name
    QString machine;      // the computer's host name
    QString tool;         // the program and its version
    QString address;      // the line: "tcp host:port", "serial /dev/…", "modem number"
    QString unitId;       // the identifier the command addressed
    QString command;      // read, backup, write, verify, diff, compare, firmware, status, …
    QString result;       // ok, failed, cancelled or interrupted
    int exitCode = 0;
    QString reason;           // what went wrong, in the command's own words
    QString firmware;         // the version the unit gave
    QString batch;            // the --units run it belongs to
    QByteArray parameterSet;  // read, backup, write: the whole configuration file
    QString parametersDigest; // SHA-256 of parameterSet, as kept
    QString imageDigest;      // firmware: SHA-256 of the image sent
    QString firmwareAfter;    // firmware: the version the unit came back with
    QString counters;         // status: the counters as the unit gave them
    QString pendingId;        // write: a new identifier, taken at the unit's next reset
    QString modem;            // modem: the radio module's identification as it gave it
    bool oneAtATime = false;  // the unit lost requests sent several at once: its reads
                              // go one request at a time from then on
};

// One unit as the history knows it: an identifier on a line (fresh units
// share the factory identifier, so the identifier alone would merge them),
// and its last event.
struct HistoryUnit {
    QString unitId;
    QString address;
    HistoryEvent last;
    QString firmware; // the version it last gave
};
