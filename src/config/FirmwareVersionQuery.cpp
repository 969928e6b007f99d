#include "FirmwareVersionQuery.h"

#include "FirmwareVersion.h"
#include "UnitIdentifier.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandJob.h"
#include "runner/frmProgressBar.h"

#include <QLineEdit>

namespace {

const QString kQueryProcedure = QStringLiteral("GetFirmwareVersion");
const QString kMenuProcedure = QStringLiteral("mnuVersionFirmware_Click");

} // namespace

QByteArray GetFirmwareVersion(frmTerminal& w) {
    if (w.txtId->text().isEmpty() && CurrentConnectionSettings().transport == TransportKind::Tcp) {
        Prompts::MsgBox(QStringLiteral("Preencha campo ID NORVA!"));
        w.txtId->setFocus();
        return {};
    }
    QByteArray result;
    Attempt(kQueryProcedure, ReportVariant::LogAndBox, [&] {
        ShowProgress(w, 25, QStringLiteral("Conectando..."));
        const std::int16_t id = SetUnitIdFromField(w);
        // The version bytes are never compared: any acknowledgment of command 9 is the answer.
        const bool ok =
            RunCommandJob({AcknowledgedStep(id, Command::kFirmwareVersion, Vetor(0),
                                            QStringLiteral("Buscando versão do firmware..."))},
                          true);
        if (ok)
            result = ProgressBar().b_Answerdata;
    });
    ShowProgress(w, 100, QStringLiteral("Pronto!"));
    ShowProgress(w, 0, QString());
    return result;
}

void mnuVersionFirmware_Click(frmTerminal& w) {
    const QByteArray reply = GetFirmwareVersion(w);
    QString message;
    Attempt(kMenuProcedure, ReportVariant::LogAndBox,
            [&] { message = FirmwareVersionMessage(reply); });
    if (!message.isEmpty())
        Prompts::MsgBox(message);
    EndCommand(w);
}
