/*
 * Implements the diagnostic menu commands. Each one checks the identifier, calls StartDiagnostic
 * (progress 25, then 50), sends one acknowledged frame through RunDiagnostic, decodes the reply
 * and shows it. It ends with FinishDiagnostic, or with only view.endCommand on most failures. The
 * SIM read and the SIM switch share RunSimCommand and differ only in command, procedure name and
 * message. The signal level first asks for the firmware version to choose between command 83 and
 * "AT+CSQ". The status report then offers a counter reset.
 */
#include "Diagnostics.h"

#include "DiagnosticsJob.h"
#include "StatusReport.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "connection/ConnectionSettings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"
#include "runner/SignalReading.h"
#include "unit/UnitParameters.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// Shown when a reply arrived but could not be decoded into the expected answer.
const QString kShortReply = QStringLiteral("Erro de comunicação, por favor repita a operação.");

// procedure is the name failures are reported under; switches is passed on to SimCardMessage.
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

// The payload is Vetor(0). With no reply, the command ends without a message of its own and
// returns the default result: Failed with empty text.
CommandResult RunSimCommand(const UnitParameters& p, CommandView& view, const SimCommand& command,
                            const WindowStep& toFront) {
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    const QString status = QString::fromUtf8(command.status);
    StartDiagnostic(view, status);
    const std::optional<QByteArray> reply =
        RunDiagnostic(p, view, QString::fromUtf8(command.procedure), command.cmd, Vetor(0), status);
    if (!reply) {
        view.endCommand();
        return {};
    }
    // Clears the progress bar before the box.
    view.showProgress(0, QString());
    // Whether or not a SIM card could be read from the reply, the message is shown, toFront runs
    // and FinishDiagnostic shows "Pronto!"; only the outcome tells Failed from Done.
    const std::optional<int> sim = ActiveSimCard(*reply);
    const CommandResult result =
        sim ? CommandResult{CommandOutcome::Done,
                            SimCardMessage(command.switches, *sim, p.apn, p.apn2)}
            : CommandResult{CommandOutcome::Failed, kShortReply};
    Prompts::MsgBox(result.text);
    RunWindowStep(toFront);
    FinishDiagnostic(view);
    return result;
}

// Asked after the report; the counters are reset only on "Sim", never on Enter.
CommandOutcome OfferCounterReset(const UnitParameters& p, CommandView& view) {
    // The default button is No, so Enter or any answer other than Yes keeps the counters and still
    // counts as Done.
    if (Prompts::MsgBox(QStringLiteral("Deseja resetar contadores?"), Prompts::Buttons::YesNo,
                        Prompts::Icon::None, Prompts::kAppTitle,
                        Prompts::Answer::No) != Prompts::Answer::Yes) {
        FinishDiagnostic(view);
        return CommandOutcome::Done;
    }
    // The reset reuses the status command with CounterResetPayload. If it fails, the command ends
    // without "Pronto!".
    if (!RunDiagnostic(p, view, QStringLiteral("mnuStatus_Click"), Command::kStatus,
                       CounterResetPayload(), QStringLiteral("Resetando contadores..."))) {
        Prompts::MsgBox(
            QStringLiteral("Não foi possível resetar informação de status do equipamento!"));
        view.endCommand();
        return CommandOutcome::Failed;
    }
    FinishDiagnostic(view);
    return CommandOutcome::Done;
}

} // namespace

// The version query always runs, even while answers are ignored. In that case false forces
// "AT+CSQ". A reply that holds no version gives nothing. Otherwise VersionBand decides from the
// version number.
std::optional<bool> NewerSignalCommand(const UnitParameters& p, CommandView& view) {
    const QByteArray version = GetFirmwareVersion(p, view);
    if (RunSettings().ignoreAnswer)
        return false;
    if (!FirmwareVersion::Holds(version))
        return std::nullopt;
    return VersionBand::SignalLevelCommand(FirmwareVersion::FromReply(version).number());
}

// The identifier check comes first, so an empty Id gives NotSent and the version message is not
// shown.
CommandResult SignalVersionMissing(const UnitParameters& p, CommandView& view) {
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    const QString text =
        QStringLiteral("A unidade não respondeu à consulta da versão do firmware.");
    Prompts::MsgBox(text);
    view.endCommand();
    return {CommandOutcome::Failed, text};
}

SignalRequest SignalLevelRequest(bool newer) {
    if (newer)
        return {Command::kSignalLevel, {}};
    // Older firmware gets the text command, with the CRLF the modem command needs.
    return {Command::kRadioText, QByteArrayLiteral("AT+CSQ\r\n")};
}

CommandResult ReadSignalLevel(const UnitParameters& p, CommandView& view) {
    // The version is asked before the identifier check, which runs in either branch below.
    const std::optional<bool> version = NewerSignalCommand(p, view);
    if (!version)
        return SignalVersionMissing(p, view);
    const bool newer = *version;
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    StartDiagnostic(view, kSignalCaption);
    const SignalRequest request = SignalLevelRequest(newer);
    const std::optional<QByteArray> reply = RunDiagnostic(
        p, view, QStringLiteral("mnuSinal_Click"), request.cmd, request.payload, kSignalCaption);
    // The command ends here, before decoding, so no "Pronto!" is shown; on success the caption
    // shows the label instead.
    view.endCommand();
    if (!reply)
        return {};
    const auto size = static_cast<int>(reply->size());
    // A reply to command 83 is read as a byte and an "AT+CSQ" reply as text. Any kind other than
    // Level becomes Failed with kShortReply, and no box is shown.
    const SignalReading reading =
        newer ? SignalFromByte(*reply, size) : SignalFromText(*reply, size);
    if (reading.kind != SignalReading::Kind::Level)
        return {CommandOutcome::Failed, kShortReply};
    view.showSignalCaption(reading.label);
    return {CommandOutcome::Done, reading.label};
}

CommandResult ReadStatusReport(const UnitParameters& p, CommandView& view) {
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    const QString procedure = QStringLiteral("mnuStatus_Click");
    const QString status = QStringLiteral("Buscando status do equipamento...");
    StartDiagnostic(view, status);
    const std::optional<QByteArray> answer =
        RunDiagnostic(p, view, procedure, Command::kStatus, Vetor(Command::kRead), status);
    // With no answer, a box is shown and the default Failed result is returned.
    if (!answer) {
        Prompts::MsgBox(
            QStringLiteral("Não foi possível buscar informação de status do equipamento!"));
        view.endCommand();
        return {};
    }
    const QByteArray& reply = *answer;
    // A short reply is reported; the lines it holds are still shown.
    const bool complete = Attempt(procedure, ReportVariant::LogAndBox, [&] {
        if (!StatusReplyComplete(reply))
            throw Failure::subscript();
    });
    // The text is built even from an incomplete reply.
    const QString report = StatusReportText(reply);
    Prompts::MsgBox(report);
    // The reset is offered even after a short reply. The outcome stays Failed in that case, even
    // if the reset succeeds.
    const CommandOutcome reset = OfferCounterReset(p, view);
    return {complete ? reset : CommandOutcome::Failed, report};
}

CommandResult ReadModuleInformation(const UnitParameters& p, CommandView& view,
                                    const std::function<void(const QString&)>& show) {
    if (!IdentifierFilled(p, view))
        return {CommandOutcome::NotSent, {}};
    const QString status = QStringLiteral("Buscando informações do módulo...");
    StartDiagnostic(view, status);
    const std::optional<QByteArray> reply =
        RunDiagnostic(p, view, QStringLiteral("mnuVersionGSM_Click"), Command::kRadioText,
                      QByteArrayLiteral("ATI8\r\n"), status);
    if (!reply) {
        view.endCommand();
        return {};
    }
    view.showProgress(0, QString());
    // With no text, kShortReply is shown, show still receives an empty string, and the outcome is
    // Failed.
    const std::optional<QString> text = ModuleInfoText(*reply);
    if (!text)
        Prompts::MsgBox(kShortReply);
    if (show)
        show(text.value_or(QString()));
    FinishDiagnostic(view);
    return {text ? CommandOutcome::Done : CommandOutcome::Failed, text.value_or(QString())};
}

CommandOutcome SendTestSms(const UnitParameters& p, CommandView& view, const WindowStep& toFront) {
    if (!IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    // An empty answer stops here, before any progress or frame.
    const QString number =
        Prompts::InputBox(QStringLiteral("Digite o numero do telefone que receberá a SMS:"));
    if (number.isEmpty()) {
        Prompts::MsgBox(QStringLiteral("Voce deve digitar um numero de telefone valido."));
        return CommandOutcome::NotSent;
    }
    const QString status = QStringLiteral("Enviando SMS...");
    StartDiagnostic(view, status);
    if (!RunDiagnostic(p, view, QStringLiteral("mnuSMS_Click"), Command::kSms, SmsPayload(number),
                       status)) {
        Prompts::MsgBox(QStringLiteral("Falha na operação, favor repetir."));
        view.endCommand();
        return CommandOutcome::Failed;
    }
    // Success shows no box of its own, only the progress reset and toFront.
    view.showProgress(0, QString());
    RunWindowStep(toFront);
    FinishDiagnostic(view);
    return CommandOutcome::Done;
}

// Both SIM commands go through RunSimCommand and differ only in their SimCommand constant.
CommandResult SwitchSimCard(const UnitParameters& p, CommandView& view, const WindowStep& toFront) {
    return RunSimCommand(p, view, kSwitchSimCommand, toFront);
}

CommandResult ReadSimCard(const UnitParameters& p, CommandView& view, const WindowStep& toFront) {
    return RunSimCommand(p, view, kReadSimCommand, toFront);
}
