/*
 * Shared steps of the unit commands, meant to be called in order. First a field check that warns
 * and focuses the field, then StartDiagnostic. RunDiagnostic then sends one acknowledged frame
 * through RunCommandJob inside Attempt. Finally FinishDiagnostic shows "Pronto!" and ends the
 * command.
 */
#include "DiagnosticsJob.h"

#include "config/UnitIdentifier.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"

#include <limits>

bool FieldFilled(const UnitParameters& p, ParameterField field, const QString& message,
                 CommandView& view) {
    if (!p.text(field)->isEmpty())
        return true;
    Prompts::MsgBox(message);
    view.focusField(field);
    return false;
}

bool IdentifierFilled(const UnitParameters& p, CommandView& view) {
    return FieldFilled(p, ParameterField::Id, QStringLiteral("Preencha campo ID NORVA!"), view);
}

void StartDiagnostic(CommandView& view, const QString& status) {
    view.showProgress(25, QStringLiteral("Conectando..."));
    view.showProgress(50, status);
}

std::optional<QByteArray> RunDiagnostic(const UnitParameters& p, CommandView& view,
                                        const QString& procedure, std::uint8_t cmd,
                                        const QByteArray& payload, const QString& caption) {
    std::optional<QByteArray> reply;
    // A Failure thrown inside, such as the overflow or the identifier conversion, is reported in
    // the log and a box and leaves the result empty. A run that ends with ok false also leaves it
    // empty, with no report from here.
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        // The frame's length field holds no more.
        if (payload.size() > std::numeric_limits<std::int16_t>::max())
            throw Failure::overflow();
        const std::int16_t id = SetUnitIdFromField(p);
        const JobResult result =
            RunCommandJob(view, {AcknowledgedStep(id, cmd, payload, caption)}, false);
        if (result.ok)
            reply = result.answer;
    });
    return reply;
}

void FinishDiagnostic(CommandView& view) {
    view.showProgress(100, QStringLiteral("Pronto!"));
    view.endCommand();
}
