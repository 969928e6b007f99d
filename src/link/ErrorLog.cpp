/*
 * Writes failure lines to one log file per day in the state folder, or to a sink put in its place.
 * LogError stamps the text with the clock's time and LogErrorAt routes it: to the sink when one is
 * set, else appended to the day's file. LogDates and RemoveOldLogs find the day files by their
 * exact names and remove the ones past the keeping period.
 */
#include "ErrorLog.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// A function-local static, built on first use, so the sink exists before any static initializer
// logs.
LogSink& sink() {
    static LogSink current;
    return current;
}

} // namespace

int Fractional(float t) {
    const float fraction = t - std::trunc(t);
    return static_cast<int>(std::nearbyint(fraction * 1000.0f));
}

QString LogFileName(const QDate& date) {
    return QStringLiteral("Quellmar_Debug-") + date.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

QString LogFilePath(const QDate& date) {
    return QDir(Paths::StateFolder()).filePath(LogFileName(date));
}

QList<QDate> LogDates() {
    const QDir folder(Paths::StateFolder());
    const QString prefix = QStringLiteral("Quellmar_Debug-");
    QList<QDate> dates;
    // Only names that LogFileName would produce are kept. A name with extra characters after the
    // eight digits, or digits that form no valid day, is skipped.
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*.log")}, QDir::Files)) {
        const QDate date =
            QDate::fromString(name.mid(prefix.size(), 8), QStringLiteral("yyyyMMdd"));
        if (date.isValid() && LogFileName(date) == name)
            dates << date;
    }
    std::sort(dates.begin(), dates.end());
    return dates;
}

void RemoveOldLogs(const QDate& today) {
    for (const QDate& date : LogDates()) {
        // Strictly more than kLogKeepDays: a log exactly 90 days old stays.
        if (date.daysTo(today) > kLogKeepDays)
            QFile::remove(LogFilePath(date));
    }
}

// The fraction is taken from the second alone: the whole time of day as a
// 32-bit float keeps only about 4 ms after 9 o'clock, which turned .042 into .043.
QString LogLine(const QDateTime& at, const QString& text) {
    const float second = static_cast<float>(at.time().msec()) / 1000.0f;
    const QString ms = QStringLiteral("%1").arg(Fractional(second), 3, 10, QLatin1Char('0'));
    return at.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('.') + ms +
           QLatin1Char(' ') + text;
}

void AppendToLogFile(const QDateTime& at, const QString& text) {
    // The result is not checked; the append still runs and simply fails if the folder is missing.
    Paths::MakePrivateFolder(Paths::StateFolder());
    // The reports may name the unit's settings: the file is the owner's alone.
    AppendToStateFile(LogFilePath(at.date()),
                      (LogLine(at, text) + QStringLiteral("\r\n")).toUtf8());
}

void SetLogSink(LogSink newSink) {
    sink() = std::move(newSink);
}

void LogErrorAt(const QDateTime& at, const QString& text) {
    // An empty sink, set by SetLogSink, sends lines back to the day's file.
    if (sink())
        sink()(at, text);
    else
        AppendToLogFile(at, text);
}

void LogDroppedReply(const QString& procedure, const QString& reason) {
    LogError(QStringLiteral("%1: resposta descartada (%2)").arg(procedure, reason));
}

void LogError(const QString& text) {
    LogErrorAt(Clock::Now(), text);
}
