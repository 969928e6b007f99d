#include "FirmwareVersionQuery.h"

#include "UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"

QByteArray GetFirmwareVersion(const UnitParameters& p, CommandView& view) {
    if (p.id.isEmpty() && RunSettings().transport == TransportKind::Tcp) {
        Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
        view.focusField(ParameterField::Id);
        return {};
    }
    QByteArray result;
    Attempt(QStringLiteral("GetFirmwareVersion"), ReportVariant::LogAndBox, [&] {
        view.showProgress(25, QStringLiteral("Conectando..."));
        const std::int16_t id = SetUnitIdFromField(p);
        // The version bytes are never compared: any acknowledgment of command 9 is the answer.
        const JobResult job =
            RunCommandJob(view,
                          {AcknowledgedStep(id, Command::kFirmwareVersion, Vetor(0),
                                            QStringLiteral("Buscando versão do firmware..."))},
                          true);
        if (job.ok)
            result = job.answer;
    });
    view.showProgress(100, QStringLiteral("Pronto!"));
    view.showProgress(0, QString());
    return result;
}
