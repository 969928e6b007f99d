#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of a table and the line of the file it starts on (from 1).
struct CsvRow {
    int line = 0;
    QStringList cells;
};

// A table read from comma- or semicolon-separated text.
struct CsvTable {
    CsvRow header;
    QList<CsvRow> rows;
};

// Reads the text as a spreadsheet saves it: a UTF-8 byte-order mark, lines
// ending at CR LF, CR or LF, fields in double quotes (a quote doubled inside
// them, separators and line ends kept), the separator — ',' or ';' — being
// the first of them on the first line.  Blank lines are skipped; unquoted
// fields lose surrounding blanks.  The first row is the header.  None, with
// error naming the line, when a quote is not closed or no row is there.
std::optional<CsvTable> ReadCsv(QByteArray text, QString& error);
