#include "Diagnostics.h"
#include "DiagnosticsJob.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Desktop.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr std::uint8_t kResetCpu = 11;
constexpr std::uint8_t kResetWatchdog = 64;

struct ResetCommand {
    std::uint8_t cmd;
    const char* procedure;
    const char* caption;
};

constexpr ResetCommand kResetCpuCommand{kResetCpu, "mnuResetCPU_Click",
                                        "Resetando CPU do dispositivo..."};
constexpr ResetCommand kResetWatchdogCommand{kResetWatchdog, "mnuReset_Click",
                                             "Resetando dispositivo..."};

bool Confirmed() {
    return Prompts::MsgBox(QStringLiteral("Tem certeza que deseja colocar o módulo em programação? "
                                          "Esta alteração pode bloquear o hardware!"),
                           Prompts::Buttons::YesNo, Prompts::Icon::Warning,
                           QStringLiteral("Atenção"), Prompts::Answer::No) == Prompts::Answer::Yes;
}

// The tool is taken from the working directory as a plain path, started
// without a shell and without arguments.
void StartProgrammerTool(const QString& procedure) {
    const QString workingDirectory = QDir::currentPath();
    const QString path = QDir(workingDirectory).absoluteFilePath(kProgrammerTool);
    if (!QFileInfo(path).isFile()) {
        Prompts::MsgBox(QStringLiteral("Programador não encontrado: ") +
                            QDir::toNativeSeparators(path),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return;
    }
    Attempt(procedure, ReportVariant::LogAndBox, [&] {
        if (!Desktop::StartProgram(kProgrammerTool, workingDirectory))
            throw Failure::invalidCall();
    });
}

// The unit goes into programming mode whatever it answers; then the programmer tool.
void ResetUnit(frmTerminal& w, const ResetCommand& command) {
    if (!Confirmed())
        return;
    if (!IdentifierFilled(w))
        return;
    const QString procedure = QString::fromUtf8(command.procedure);
    StartDiagnostic(w, QStringLiteral("Resetando dispositivo..."));
    RunDiagnostic(w, procedure, command.cmd, Vetor(0), QString::fromUtf8(command.caption));
    FinishDiagnostic(w);
    StartProgrammerTool(procedure);
}

} // namespace

void mnuResetCPU_Click(frmTerminal& w) {
    ResetUnit(w, kResetCpuCommand);
}

void mnuReset_Click(frmTerminal& w) {
    ResetUnit(w, kResetWatchdogCommand);
}
