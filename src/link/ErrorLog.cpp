#include "ErrorLog.h"

#include "platform/Clock.h"

#include <QFile>

#include <cmath>

int Fractional(float t) {
    const float fraction = t - std::trunc(t);
    return static_cast<int>(std::nearbyint(fraction * 1000.0f));
}

QString LogFileName(const QDate& date) {
    return QStringLiteral("Quellmar_Debug-") + date.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

QString LogLine(const QDateTime& at, const QString& text) {
    const QString ms =
        QStringLiteral("%1").arg(Fractional(Clock::TimeOfDay(at.time())), 3, 10, QLatin1Char('0'));
    return at.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('.') + ms +
           QLatin1Char(' ') + text;
}

void LogErrorAt(const QDateTime& at, const QString& text) {
    QFile file(LogFileName(at.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((LogLine(at, text) + QStringLiteral("\r\n")).toUtf8());
}

void LogError(const QString& text) {
    LogErrorAt(Clock::Now(), text);
}
