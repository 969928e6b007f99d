#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of a table and its number as a spreadsheet shows it (from 1, the
// header's row; a line end inside quotes stays in its row, a blank line is a row).
struct CsvRow {
    int line = 0;
    QStringList cells;
};

// A table read from comma- or semicolon-separated text.
struct CsvTable {
    CsvRow header;
    QList<CsvRow> rows;
    bool windows1252 = false; // the text was no UTF-8, and was read as Windows-1252
};

// Reads the text as a spreadsheet saves it: UTF-8 (with or without its
// byte-order mark) or else Windows-1252, lines
// ending at CR LF, CR or LF, fields in double quotes (a quote doubled inside
// them, separators and line ends kept), the separator — ',' or ';' — being
// the first of them on the first line.  Blank lines are skipped; unquoted
// fields lose surrounding blanks.  The first row is the header.  None, with
// error naming the line, when a quote is not closed or no row is there.
std::optional<CsvTable> ReadCsv(QByteArray text, QString& error);
