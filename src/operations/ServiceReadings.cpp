#include "ServiceReadings.h"

#include "Diagnostics.h"
#include "DiagnosticsJob.h"
#include "StatusReport.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "runner/CommandView.h"

namespace {

QString firmwareText(const QByteArray& reply) {
    if (!FirmwareVersion::Holds(reply))
        return {};
    const QString message = FirmwareVersionMessage(reply);
    return message.isEmpty() ? FirmwareCaption(FirmwareVersion::FromReply(reply)) : message;
}

// The status query alone, as "Status do Equipamento" sends it, without its
// box and its offer to reset the counters.
QString statusText(const UnitParameters& p, CommandView& view) {
    const QString status = QStringLiteral("Buscando status do equipamento...");
    StartDiagnostic(view, status);
    const std::optional<QByteArray> reply =
        RunDiagnostic(p, view, QStringLiteral("mnuStatus_Click"), Command::kStatus,
                      Vetor(Command::kRead), status);
    FinishDiagnostic(view);
    return reply ? StatusReportText(*reply) : QString();
}

} // namespace

UnitReadings ReadUnitForReport(const UnitParameters& p, CommandView& view) {
    UnitReadings unit;
    unit.connected = true;
    unit.firmware = firmwareText(GetFirmwareVersion(p, view));
    const CommandResult signal = ReadSignalLevel(p, view);
    // A field check failed and was shown: the status would only fail it again.
    if (signal.outcome == CommandOutcome::NotSent)
        return unit;
    if (signal.outcome == CommandOutcome::Done)
        unit.signal = signal.text;
    unit.status = statusText(p, view);
    return unit;
}
