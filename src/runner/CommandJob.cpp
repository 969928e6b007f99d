#include "CommandJob.h"

#include "CommandConnection.h"
#include "CommandView.h"
#include "JobRunner.h"
#include "link/Commands.h"
#include "link/Frame.h"

namespace {

// How many times the steps a lost line took go again.
constexpr int kLostLineRuns = 3;

} // namespace

CommandStep AcknowledgedStep(std::int16_t id, std::uint8_t cmd, const QByteArray& payload,
                             const QString& caption) {
    const bool bypass = BypassChecksumSetting();
    return {MontaComando(id, cmd, static_cast<std::int16_t>(payload.size()), payload, bypass),
            MontaComando(id, Reply::kAck, 1, Vetor(cmd), bypass), caption};
}

JobResult RunCommandJob(CommandView& view, const QList<CommandStep>& steps, bool compareReplies) {
    // The settings are read first: a retry count out of range leaves no frames queued.
    const ConnectionSettings settings = RunSettings();
    settings.retryCount();
    JobResult result = view.jobs().run(steps, RunnerPolicy::Acknowledge, compareReplies);
    // A relay that hangs up between a reply and the next step takes that step
    // with it: the steps not yet acknowledged go again on the connection
    // opened afresh.  A pulled device or a lost carrier has been told to the
    // operator and ends the command.
    const bool relay = settings.transport == TransportKind::Tcp;
    for (int again = 0; relay && !result.ok && result.lineLost && again < kLostLineRuns; ++again) {
        const int done = result.acknowledged;
        result = view.jobs().run(steps.mid(done), RunnerPolicy::Acknowledge, compareReplies);
        result.acknowledged += done;
    }
    return result;
}

bool CompareRepliesSetting() {
    return !RunSettings().ignoreAnswer;
}

bool BypassChecksumSetting() {
    return RunSettings().bypassChecksum;
}
