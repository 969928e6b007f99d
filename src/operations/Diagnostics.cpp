#include "Diagnostics.h"

#include "DiagnosticsJob.h"
#include "StatusReport.h"
#include "app/ParameterForm.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "frmDebug.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandJob.h"
#include "runner/frmCommunication.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>

namespace {

constexpr std::int16_t kSignalTimeout = 1000;
constexpr std::int16_t kSignalRetries = 3;

const QString kShortReply = QStringLiteral("Erro de comunicação, por favor repita a operação.");

// Command 83 on firmware that has it, else the radio module's "AT+CSQ".
bool NewerSignalCommand(frmTerminal& w) {
    TerminalView view(w);
    const QByteArray version = GetFirmwareVersion(FormParameters(w), view);
    if (CurrentConnectionSettings().ignoreAnswer)
        return false;
    bool newer = false;
    Attempt(QStringLiteral("mnuSinal_Click"), ReportVariant::LogAndBox, [&] {
        newer = VersionBand::SignalLevelCommand(FirmwareVersion::FromReply(version).number());
    });
    return newer;
}

void RunSignalMonitor(frmTerminal& w, bool newer) {
    frmCommunication& monitor = CommunicationWindow();
    monitor.ProgressBar1->setValue(0);
    monitor.lblStatus->setText(QStringLiteral("Conectando..."));
    monitor.lblStatus->setText(QStringLiteral("Verificando sinal..."));
    const bool queued = Attempt(QStringLiteral("mnuSinal_Click"), ReportVariant::LogAndBox, [&] {
        const std::int16_t id = SetUnitIdFromField(FormParameters(w));
        const CommandStep step =
            newer ? AcknowledgedStep(id, Command::kSignalLevel, {},
                                     QStringLiteral("Lendo sinal da antena..."))
                  : AcknowledgedStep(id, Command::kRadioText, QByteArrayLiteral("AT+CSQ\r\n"),
                                     QStringLiteral("Lendo sinal da antena..."));
        monitor.dados_add(step.frame);
        monitor.resp_add(step.expected);
        monitor.string_add(step.caption);
    });
    if (queued) {
        monitor.i_timeout = kSignalTimeout;
        monitor.m_iRetries = kSignalRetries;
        monitor.m_bCSQ = newer;
        monitor.exec();
    }
    monitor.ProgressBar1->setValue(0);
    monitor.lblStatus->clear();
    UnloadCommunicationWindow();
}

struct SimCommand {
    std::uint8_t cmd;
    const char* procedure;
    const char* status; // also the runner's caption
    bool switches;
};

constexpr SimCommand kSwitchSimCommand{Command::kSwitchSim, "mnuTrocaSimCard_Click",
                                       "Trocando de SIMCARD...", true};
constexpr SimCommand kReadSimCommand{Command::kReadSim, "mnuLeSimCard_Click",
                                     "Buscando informações do SIMCARD...", false};

void RunSimCommand(frmTerminal& w, const SimCommand& command) {
    if (!IdentifierFilled(w))
        return;
    const QString status = QString::fromUtf8(command.status);
    StartDiagnostic(w, status);
    if (!RunDiagnostic(w, QString::fromUtf8(command.procedure), command.cmd, Vetor(0), status)) {
        EndCommand(w);
        return;
    }
    ShowProgress(w, 0, QString());
    const std::optional<int> sim = ActiveSimCard(DiagnosticReply());
    if (sim)
        Prompts::MsgBox(
            SimCardMessage(command.switches, *sim, w.txtAPN->text(), w.txtAPN2->text()));
    else
        Prompts::MsgBox(kShortReply);
    BringToFront(w);
    FinishDiagnostic(w);
}

// Asked after the report; the counters are reset only on "Sim".
void OfferCounterReset(frmTerminal& w) {
    if (Prompts::MsgBox(QStringLiteral("Deseja resetar contadores?"), Prompts::Buttons::YesNo) !=
        Prompts::Answer::Yes) {
        FinishDiagnostic(w);
        return;
    }
    if (!RunDiagnostic(w, QStringLiteral("mnuStatus_Click"), Command::kStatus,
                       CounterResetPayload(), QStringLiteral("Resetando contadores..."))) {
        Prompts::MsgBox(
            QStringLiteral("Não foi possível resetar informação de status do equipamento!"));
        EndCommand(w);
        return;
    }
    FinishDiagnostic(w);
}

} // namespace

void mnuSinal_Click(frmTerminal& w) {
    const bool newer = NewerSignalCommand(w);
    if (!IdentifierFilled(w))
        return;
    RunSignalMonitor(w, newer);
    w.unitWait.cancel = false;
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(false);
}

void mnuStatus_Click(frmTerminal& w) {
    if (!IdentifierFilled(w))
        return;
    const QString procedure = QStringLiteral("mnuStatus_Click");
    const QString status = QStringLiteral("Buscando status do equipamento...");
    StartDiagnostic(w, status);
    if (!RunDiagnostic(w, procedure, Command::kStatus, Vetor(Command::kRead), status)) {
        Prompts::MsgBox(
            QStringLiteral("Não foi possível buscar informação de status do equipamento!"));
        EndCommand(w);
        return;
    }
    const QByteArray reply = DiagnosticReply();
    // A short reply is reported; the lines it holds are still shown.
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        if (!StatusReplyComplete(reply))
            throw Failure::subscript();
    });
    Prompts::MsgBox(StatusReportText(reply));
    OfferCounterReset(w);
}

void mnuVersionGSM_Click(frmTerminal& w) {
    if (!IdentifierFilled(w))
        return;
    const QString status = QStringLiteral("Buscando informações do módulo...");
    StartDiagnostic(w, status);
    if (!RunDiagnostic(w, QStringLiteral("mnuVersionGSM_Click"), Command::kRadioText,
                       QByteArrayLiteral("ATI8\r\n"), status)) {
        EndCommand(w);
        return;
    }
    ShowProgress(w, 0, QString());
    if (DebugWindowLoaded())
        UnloadDebugWindow(); // a fresh load starts with an empty text
    frmDebug& viewer = DebugWindow();
    const std::optional<QString> text = ModuleInfoText(DiagnosticReply());
    if (text) {
        viewer.txtRecv1->moveCursor(QTextCursor::End);
        viewer.txtRecv1->insertPlainText(*text);
    } else {
        Prompts::MsgBox(kShortReply);
    }
    viewer.exec();
    UnloadDebugWindow();
    BringToFront(w);
    FinishDiagnostic(w);
}

void mnuSMS_Click(frmTerminal& w) {
    if (!IdentifierFilled(w))
        return;
    const QString number =
        Prompts::InputBox(QStringLiteral("Digite o numero do telefone que receberá a SMS:"));
    if (number.isEmpty()) {
        Prompts::MsgBox(QStringLiteral("Voce deve digitar um numero de telefone valido."));
        return;
    }
    const QString status = QStringLiteral("Enviando SMS...");
    StartDiagnostic(w, status);
    if (!RunDiagnostic(w, QStringLiteral("mnuSMS_Click"), Command::kSms, SmsPayload(number),
                       status)) {
        Prompts::MsgBox(QStringLiteral("Falha na operação, favor repetir."));
        EndCommand(w);
        return;
    }
    ShowProgress(w, 0, QString());
    BringToFront(w);
    FinishDiagnostic(w);
}

void mnuTrocaSimCard_Click(frmTerminal& w) {
    RunSimCommand(w, kSwitchSimCommand);
}

void mnuLeSimCard_Click(frmTerminal& w) {
    RunSimCommand(w, kReadSimCommand);
}
