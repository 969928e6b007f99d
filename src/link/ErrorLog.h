#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// The dated error log "Quellmar_Debug-YYYYMMDD.log" in the program's state
// folder ($XDG_STATE_HOME/Quellmar), never in the current folder.

// Milliseconds of a time of day t (seconds since midnight, 32-bit float):
// the fraction times 1000, rounded half to even, so 0 … 1000.
int Fractional(float t);
QString LogFileName(const QDate& date);
// The day's log with its folder.
QString LogFilePath(const QDate& date);
// The dates of the logs in the state folder, oldest first.
QList<QDate> LogDates();
// Logs are kept this many days; older ones go at start-up.
constexpr int kLogKeepDays = 90;
// Removes the logs dated more than kLogKeepDays before today; other files stay.
void RemoveOldLogs(const QDate& today);
// "DD/MM/YYYY hh:mm:ss.mmm " followed by the text.
QString LogLine(const QDateTime& at, const QString& text);
// Appends one line (CR LF) to the day's log.  Never fails and never reports:
// a log that cannot be written changes nothing else.
void LogError(const QString& text);
void LogErrorAt(const QDateTime& at, const QString& text);
// A reply that was not the step's own, dropped by procedure: one line with
// the reason ("da unidade 8, esperada a 7"), never the reply's bytes (they
// may hold a secret).
void LogDroppedReply(const QString& procedure, const QString& reason);

// Where reported failures go.  By default the line is appended to the day's
// file, created owner-only; tests and fuzzers that provoke failures by the
// thousand put something else in its place.  An empty function restores the file.
using LogSink = std::function<void(const QDateTime& at, const QString& text)>;
void SetLogSink(LogSink sink);
void AppendToLogFile(const QDateTime& at, const QString& text);
