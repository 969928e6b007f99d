#pragma once
#include "Failure.h"

#include <QString>

// How a procedure reports a run-time failure of one of its statements.
enum class ReportVariant {
    LogAndBox, // error log, then a box titled with the procedure's name
    LogOnly,   // error log only
    BoxErro,   // box "Erro <n>, <description>" with the error icon, titled "Erro"; no log
    Silent,    // skipped without any report
};

// "<procedure>: <number> <description>", the text that goes into the log and the box.
QString ReportText(const QString& procedure, const Failure& f);
// "Erro <number>, <description>", the text of the "Erro" box.
QString ErroText(const Failure& f);
void ReportFailure(const QString& procedure, ReportVariant variant, const Failure& f);

// Runs one fallible statement of a procedure: a failure is reported as the
// variant says and execution goes on with the caller's next statement.
// Returns whether the statement completed.
template <typename Step>
bool Attempt(const QString& procedure, ReportVariant variant, Step&& step) {
    try {
        step();
        return true;
    } catch (const Failure& f) {
        ReportFailure(procedure, variant, f);
        return false;
    }
}
