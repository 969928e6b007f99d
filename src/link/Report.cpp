/*
 * Turns a Failure into text and sends it to the error log, a message box, both or neither, as the
 * ReportVariant says. Attempt in the header calls ReportFailure whenever a statement throws. The
 * log and the procedure's box share ReportText, while the "Erro" box has its own ErroText form.
 */
#include "Report.h"

#include "ErrorLog.h"
#include "platform/Prompts.h"

QString ReportText(const QString& procedure, const Failure& f) {
    return procedure + QStringLiteral(": ") + QString::number(f.number()) + QLatin1Char(' ') +
           f.description();
}

QString ErroText(const Failure& f) {
    return QStringLiteral("Erro ") + QString::number(f.number()) + QStringLiteral(", ") +
           f.description();
}

void ReportFailure(const QString& procedure, ReportVariant variant, const Failure& f) {
    switch (variant) {
    case ReportVariant::LogAndBox:
        LogError(ReportText(procedure, f));
        // The same ReportText goes into the log and the box, and the box title is the procedure
        // name, for example "mnuStatus_Click".
        Prompts::MsgBox(ReportText(procedure, f), Prompts::Buttons::Ok, Prompts::Icon::None,
                        procedure);
        break;
    case ReportVariant::LogOnly:
        LogError(ReportText(procedure, f));
        break;
    case ReportVariant::BoxErro:
        Prompts::MsgBox(ErroText(f), Prompts::Buttons::Ok, Prompts::Icon::Critical,
                        QStringLiteral("Erro"));
        break;
    case ReportVariant::Silent:
        break;
    }
}
