/*
 * Puts the unit into programming mode. A warning must be confirmed first, then the identifier is
 * checked. One reset frame goes out through RunDiagnostic, followed by FinishDiagnostic, and the
 * programmer tool named in the settings is started. The CPU reset and the watchdog reset share
 * ResetUnit and differ only in command, procedure name and caption. Whatever the unit answers, the
 * tool is still started; only the returned outcome reflects the reply.
 */
#include "Diagnostics.h"
#include "DiagnosticsJob.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Desktop.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "runner/CommandView.h"

#include <QFileInfo>

namespace {

// procedure is the name failures are reported under; caption is passed to the runner step.
struct ResetCommand {
    std::uint8_t cmd;
    const char* procedure;
    const char* caption;
};

constexpr ResetCommand kResetCpuCommand{Command::kResetCpu, "mnuResetCPU_Click",
                                        "Resetando CPU do dispositivo..."};
constexpr ResetCommand kResetWatchdogCommand{Command::kResetWatchdog, "mnuReset_Click",
                                             "Resetando dispositivo..."};

bool Confirmed() {
    // The default button is No, so Enter declines.
    return Prompts::MsgBox(QStringLiteral("Tem certeza que deseja colocar o módulo em programação? "
                                          "Esta alteração pode bloquear o hardware!"),
                           Prompts::Buttons::YesNo, Prompts::Icon::Warning,
                           QStringLiteral("Atenção"), Prompts::Answer::No) == Prompts::Answer::Yes;
}

// The tool is the program the settings name (section "Tools", key
// "Programmer"), started in its own folder, without a shell and without arguments.
void StartProgrammerTool(const QString& procedure) {
    // An empty setting gives a warning naming the key and section, and the tool is not started.
    const QString configured = SettingsStore::GetSetting(Prompts::kAppTitle, kProgrammerSection,
                                                         kProgrammerKey, QString());
    if (configured.isEmpty()) {
        Prompts::MsgBox(QStringLiteral("Programador não encontrado: indique o programa na chave "
                                       "\"%1\" da seção \"%2\" das configurações.")
                            .arg(kProgrammerKey, kProgrammerSection),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return;
    }
    const QFileInfo tool(configured);
    // A missing path or a folder fails isFile and is reported with the configured text.
    if (!tool.isFile()) {
        Prompts::MsgBox(QStringLiteral("Programador não encontrado: ") + configured,
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return;
    }
    // If the program does not start, an invalid-call failure is reported in the log and a box
    // under the reset's procedure name.
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        if (!Desktop::StartProgram(tool.absoluteFilePath(), tool.absolutePath()))
            throw Failure::invalidCall();
    });
}

// The unit goes into programming mode whatever it answers; then the programmer tool.
CommandOutcome ResetUnit(const UnitParameters& p, CommandView& view, const ResetCommand& command) {
    // Confirmation comes before the identifier check, so declining returns NotSent without the
    // identifier message.
    if (!Confirmed() || !IdentifierFilled(p, view))
        return CommandOutcome::NotSent;
    const QString procedure = QString::fromUtf8(command.procedure);
    // The status text is the same for both resets; only the caption differs.
    StartDiagnostic(view, QStringLiteral("Resetando dispositivo..."));
    const bool ok =
        RunDiagnostic(p, view, procedure, command.cmd, Vetor(0), QString::fromUtf8(command.caption))
            .has_value();
    // These two run even when RunDiagnostic failed.
    FinishDiagnostic(view);
    StartProgrammerTool(procedure);
    return ok ? CommandOutcome::Done : CommandOutcome::Failed;
}

} // namespace

CommandOutcome ResetCpu(const UnitParameters& p, CommandView& view) {
    return ResetUnit(p, view, kResetCpuCommand);
}

CommandOutcome ResetWatchdog(const UnitParameters& p, CommandView& view) {
    return ResetUnit(p, view, kResetWatchdogCommand);
}
