#include "NewFirmwareCheck.h"

#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "link/Commands.h"
#include "link/Wait.h"
#include "operations/LoginCommands.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "runner/CommandJob.h"
#include "runner/CommandView.h"
#include "runner/JobRunner.h"
#include "unit/UnitParameters.h"

#include <QElapsedTimer>

namespace {

const QString kAwaiting = QStringLiteral("Aguardando o equipamento iniciar novamente...");
constexpr double kDefaultRestartWait = 60.0;
// Between two tries, so that a line that fails at once is not hammered.
constexpr double kPauseBetweenTries = 0.5;

enum class Restart { Back, Silent, Cancelled };

Restart AwaitRestart(const UnitParameters& p, CommandView& view, UnitWaitState& wait) {
    const CommandStep login = AcknowledgedStep(SetUnitIdFromField(p), Command::kLogin,
                                               PasswordDigits(p.hwPassword), kAwaiting);
    const auto deadline = static_cast<qint64>(RestartWaitSeconds() * 1000.0);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        view.showProgress(95, kAwaiting);
        if (RunCommandJob(view, {login}, CompareRepliesSetting()).ok)
            return Restart::Back;
        if (wait.cancel || view.jobs().machine().cancelled())
            return Restart::Cancelled;
        if (clock.elapsed() >= deadline)
            return Restart::Silent;
        Wait(kPauseBetweenTries, wait);
        if (wait.cancel)
            return Restart::Cancelled;
    }
}

} // namespace

double RestartWaitSeconds() {
    bool ok = false;
    const double seconds =
        SettingsStore::GetSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                  QStringLiteral("RestartWait"))
            .toDouble(&ok);
    return ok && seconds >= 0 ? seconds : kDefaultRestartWait;
}

QString VersionText(const QByteArray& reply) {
    if (!FirmwareVersion::Holds(reply))
        return QStringLiteral("desconhecida");
    const FirmwareVersion v = FirmwareVersion::FromReply(reply);
    return QStringLiteral("%1.%2.%3.%4").arg(v.V1).arg(v.V2).arg(v.V3).arg(v.V4);
}

QString VersionsText(const QByteArray& before, const QByteArray& after) {
    return QStringLiteral("Firmware anterior: ") + VersionText(before) +
           QStringLiteral("\nFirmware atual: ") + VersionText(after);
}

CommandOutcome CheckNewFirmware(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                                const QByteArray& versionBefore,
                                const std::function<void(const QString&)>& showVersions) {
    switch (AwaitRestart(p, view, wait)) {
    case Restart::Silent:
        Prompts::MsgBox(QStringLiteral("A unidade não respondeu após o reset."));
        return CommandOutcome::Failed;
    case Restart::Cancelled:
        Prompts::MsgBox(
            QStringLiteral("Espera cancelada: a versão do firmware novo não foi conferida."));
        return CommandOutcome::Failed;
    case Restart::Back:
        break;
    }
    const QByteArray after = GetFirmwareVersion(p, view);
    const bool told = FirmwareVersion::Holds(after);
    if (told)
        view.showFirmwareCaption(FirmwareCaption(FirmwareVersion::FromReply(after)));
    const QString text = VersionsText(versionBefore, after);
    if (showVersions)
        showVersions(text);
    else
        Prompts::MsgBox(text);
    return told ? CommandOutcome::Done : CommandOutcome::Failed;
}
