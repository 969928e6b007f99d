#pragma once
#include <QDateTime>
#include <QString>

// The dated error log "Quellmar_Debug-YYYYMMDD.log" in the current directory.

// Milliseconds of a time of day t (seconds since midnight, 32-bit float):
// the fraction times 1000, rounded half to even, so 0 … 1000.
int Fractional(float t);
QString LogFileName(const QDate& date);
// "DD/MM/YYYY hh:mm:ss.mmm " followed by the text.
QString LogLine(const QDateTime& at, const QString& text);
// Appends one line (CR LF) to the day's log.  Never fails and never reports:
// a log that cannot be written changes nothing else.
void LogError(const QString& text);
void LogErrorAt(const QDateTime& at, const QString& text);
