#pragma once
#include "CliOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of a --units list: a unit behind a TCP relay (host, port), on a
// serial device (device, baud, parity) or dialled through the modem on a
// device (device, phone).
struct UnitEntry {
    int line = 0; // the row's line in the list
    QString id;
    QString host;
    QString port;
    QString device;
    QString baud;
    QString parity;
    QString phone;
    QString password;
    QString file;           // write, diff, firmware: the unit's file; read, report: --out
    ParameterValues values; // columns named by read --json keys: over the file's values

    // How the unit is reached, as the results name it: "host:port", "device"
    // or "device phone".
    QString address() const;
    // The options that reach the unit and address it.
    QStringList lineArguments() const;
};

// Reads a list of units, comma- or semicolon-separated (see ReadCsv).  Its
// first row names the columns in any order: the list's own (id, host, port,
// device, baud, parity, phone, password, file, spelt so), and parameters by
// their read --json keys (NewId, APN …), or with "param." before them
// (param.Port: the unit's remote port, never the relay's); other columns are
// ignored.  A name that could mean something else (ID, Port, Apn), a
// parameter the list's own columns decide (Id, HwPassword) and a column
// named twice are refused.  A list whose first row is no header has the
// columns id, host, port, password, file.  None, with error, when the list
// cannot be read, names no way to the units or lists no unit.  note tells
// how the text was read when it was no UTF-8.
std::optional<QList<UnitEntry>> ReadUnitList(const QString& fileName, QString& error,
                                             QString* note = nullptr);

// Every fault of every row for the command o runs, "linha N: …", in the
// list's order; empty when every row passes.  Rows are checked as the
// command would check its own options and files, before any unit is reached.
QStringList UnitListFaults(const QList<UnitEntry>& units, const CliOptions& o);

// What the list's rows will meet only at the unit: an address that is a
// name goes only to firmware that takes names.  One line per row and field.
QStringList UnitListNotes(const QList<UnitEntry>& units, const CliOptions& o);

// Units as a list ReadUnitList reads back: a header of the columns they
// use (parameters spelt "param.KEY"), then one row each, quoted where needed.
QByteArray UnitListText(const QList<UnitEntry>& units);

// The options of the unit's own run: o with the row's unit, file and values.
CliOptions UnitOptions(const CliOptions& o, const UnitEntry& unit);
