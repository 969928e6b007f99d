#include "NewFirmwareCheck.h"

#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "config/UnitIdentifier.h"
#include "link/Commands.h"
#include "link/Wait.h"
#include "operations/LoginCommands.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "runner/CommandConnection.h"
#include "runner/CommandJob.h"
#include "runner/CommandRunner.h"
#include "runner/CommandView.h"
#include "runner/JobRunner.h"
#include "unit/UnitParameters.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>

namespace {

const QString kAwaiting = QStringLiteral("Aguardando o equipamento iniciar novamente...");
constexpr double kDefaultRestartWait = 60.0;
constexpr int kLeastTryMs = 500;
constexpr int kLeastSerialTryMs = 20;

enum class Restart { Back, Silent, Cancelled };

// While it lives, the runs of the command wait tryMs for a reply and never
// retry: the restart wait makes its own tries.  A relay that hangs up while
// the unit restarts is connected again for every try, beyond the command's
// usual limit of reopenings.
class TryWait {
public:
    explicit TryWait(int tryMs)
        : m_scope(*CommandConnection::Active()), m_saved(m_scope.settings()),
          m_savedLimit(m_scope.reopenLimit()) {
        ConnectionSettings tries = m_saved;
        tries.setReplyTimeoutMs(tryMs);
        tries.retries = 0;
        m_scope.setSettings(tries);
        m_scope.setReopenLimit(INT_MAX);
    }
    ~TryWait() {
        m_scope.setSettings(m_saved);
        m_scope.setReopenLimit(m_savedLimit);
    }
    TryWait(const TryWait&) = delete;
    TryWait& operator=(const TryWait&) = delete;

private:
    CommandConnection& m_scope;
    ConnectionSettings m_saved;
    int m_savedLimit;
};

// The identifiers the restarted unit may answer to: its own, and the one a
// write sent it, which it takes at this reset.
QList<UnitParameters> restartIdentities(const UnitParameters& p) {
    QList<UnitParameters> identities{p};
    if (const std::optional<UnitParameters> renamed = PendingIdentity(p))
        identities << *renamed;
    return identities;
}

// A login acknowledgment answers any try, late or not: each try goes out at
// once after the one before, and an acknowledgment of an earlier try that
// comes while the next one waits completes it.  With an identifier pending,
// the tries go to each identifier in turn; back holds the one that answered.
Restart AwaitRestart(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                     const UnitBefore& before, UnitParameters& back) {
    const QList<UnitParameters> identities = restartIdentities(p);
    const CommandConnection own; // adds nothing inside the transfer's
    const ConnectionSettings settings = RunSettings();
    const int tryMs =
        RestartTryMs(settings.replyTimeoutMs(), before.roundTripMs, settings.transport);
    const TryWait tries(tryMs);
    const auto deadline = static_cast<qint64>(RestartWaitSeconds() * 1000.0);
    QElapsedTimer clock;
    clock.start();
    // Shown once: the tries may be many, close together.
    view.showProgress(95, kAwaiting);
    for (qsizetype turn = 0;; ++turn) {
        const UnitParameters& identity = identities.at(turn % identities.size());
        const CommandStep login = AcknowledgedStep(SetUnitIdFromField(identity), Command::kLogin,
                                                   PasswordDigits(p.hwPassword), kAwaiting);
        const qint64 tryStart = clock.elapsed();
        view.jobs().machine().sendNextAtOnce();
        if (RunCommandJob(view, {login}, CompareRepliesSetting()).ok) {
            back = identity;
            return Restart::Back;
        }
        if (wait.cancel || view.jobs().machine().cancelled())
            return Restart::Cancelled;
        if (clock.elapsed() >= deadline)
            return Restart::Silent;
        // A line that fails at once (a refused connection) is not hammered.
        const qint64 early = tryMs - (clock.elapsed() - tryStart);
        if (early > 0)
            Wait(double(early) / 1000.0, wait);
        if (wait.cancel)
            return Restart::Cancelled;
    }
}

bool Unchanged(const QByteArray& before, const QByteArray& after) {
    return FirmwareVersion::Holds(before) && FirmwareVersion::Holds(after) &&
           VersionText(before) == VersionText(after);
}

// The last line of what the check shows, when there is one.
QString Verdict(const QByteArray& before, const QByteArray& after) {
    if (!FirmwareVersion::Holds(after))
        return QString();
    if (!FirmwareVersion::Holds(before))
        return QStringLiteral("A versão anterior não foi lida: não foi possível conferir se a "
                              "versão mudou.");
    if (Unchanged(before, after))
        return QStringLiteral("A versão do firmware não mudou.");
    return QString();
}

} // namespace

UnitBefore AskVersionBefore(const UnitParameters& p, CommandView& view) {
    const KeptVersion asked = AskFirmwareVersion(p, view);
    return {asked.reply, asked.roundTripMs};
}

double RestartWaitSeconds() {
    bool ok = false;
    const double seconds =
        SettingsStore::GetSetting(QStringLiteral("Quellmar"), QStringLiteral("Firmware"),
                                  QStringLiteral("RestartWait"))
            .toDouble(&ok);
    return ok && seconds >= 0 ? seconds : kDefaultRestartWait;
}

int RestartTryMs(int replyTimeoutMs, std::optional<int> roundTripMs, TransportKind transport) {
    if (!roundTripMs)
        return replyTimeoutMs;
    const int least = transport == TransportKind::Serial ? kLeastSerialTryMs : kLeastTryMs;
    return std::min(replyTimeoutMs, std::max(least, 2 * *roundTripMs));
}

QString VersionText(const QByteArray& reply) {
    if (!FirmwareVersion::Holds(reply))
        return QStringLiteral("desconhecida");
    return FirmwareVersion::FromReply(reply).text();
}

QString VersionsText(const QByteArray& before, const QByteArray& after) {
    const QString verdict = Verdict(before, after);
    return QStringLiteral("Firmware anterior: ") + VersionText(before) +
           QStringLiteral("\nFirmware atual: ") + VersionText(after) +
           (verdict.isEmpty() ? QString() : QLatin1Char('\n') + verdict);
}

CommandOutcome CheckNewFirmware(const UnitParameters& p, CommandView& view, UnitWaitState& wait,
                                const UnitBefore& before, const CheckOptions& options) {
    UnitParameters unit = p;
    ForgetFirmwareVersions(); // the unit comes back with its new image
    switch (AwaitRestart(p, view, wait, before, unit)) {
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
    if (unit.id != p.id)
        view.showAnsweredAs(unit.id);
    const QByteArray after = GetFirmwareVersion(unit, view);
    const bool told = FirmwareVersion::Holds(after);
    if (told)
        view.showFirmwareVersion(FirmwareVersion::FromReply(after));
    const QString text = VersionsText(before.version, after);
    if (options.showVersions)
        options.showVersions(text);
    else
        Prompts::MsgBox(text);
    const bool accepted = !Unchanged(before.version, after) || options.sameVersionOk;
    return told && accepted ? CommandOutcome::Done : CommandOutcome::Failed;
}
