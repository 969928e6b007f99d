#pragma once
#include "connection/ConnectionSettings.h"
#include "link/FrameLog.h"
#include "unit/UnitParameters.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The service report: one self-contained HTML page that a technician sends
// with a unit, telling what the tool knew about it at one moment.  Nothing
// secret goes into it: the parameter set's secrets are masked, the frames
// arrive masked, the connection settings and the error log hold none.

// What the unit itself said; read only while logged in.
struct UnitReadings {
    bool connected = false; // logged in when the report was made
    QString firmware;       // the firmware version; empty when unknown
    QString signal;         // the signal level; empty when not read
    QString status;         // the status report's lines; empty when not read
};

// Where the report's parameter values come from: read from the unit into a
// value of their own, or the window's form (which may hold unsaved edits).
enum class ParameterSource { Unit, Form };

struct ServiceReportInput {
    QDateTime at;
    QString toolVersion;
    ConnectionSettings connection;
    UnitReadings unit;
    UnitParameters parameters;
    ParameterSource parametersFrom = ParameterSource::Unit;
    QList<LoggedFrame> frames; // oldest first, already masked
    QStringList logLines;      // oldest first
};

// How many error-log lines a report carries.
inline constexpr int kReportLogLines = 200;

// "Quellmar 1.0.0".
QString ToolVersionText();
// The report of this moment: the clock, the program's version, the frame ring
// and the error log's last lines, with what the caller knows of the unit.
ServiceReportInput CollectServiceReport(const UnitParameters& p, ParameterSource source,
                                        const ConnectionSettings& connection,
                                        const UnitReadings& unit);
// The page, UTF-8 when saved; every text from outside (the unit's answers,
// the parameter set, the log) is escaped.
QString ServiceReportHtml(const ServiceReportInput& in);
// "Relatorio-<id>-<yyyyMMdd-HHmm>.html" ("Relatorio-<yyyyMMdd-HHmm>.html" without an id).
QString ServiceReportFileName(const QString& unitId, const QDateTime& at);
// Writes the page whole or not at all; error gets the reason on failure.
bool SaveServiceReport(const QString& path, const QString& html, QString& error);
