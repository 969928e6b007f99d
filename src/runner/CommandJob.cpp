#include "CommandJob.h"

#include "CommandConnection.h"
#include "CommandView.h"
#include "JobRunner.h"
#include "link/Commands.h"
#include "link/Frame.h"

CommandStep AcknowledgedStep(std::int16_t id, std::uint8_t cmd, const QByteArray& payload,
                             const QString& caption) {
    const bool bypass = BypassChecksumSetting();
    return {MontaComando(id, cmd, static_cast<std::int16_t>(payload.size()), payload, bypass),
            MontaComando(id, Reply::kAck, 1, Vetor(cmd), bypass), caption};
}

JobResult RunCommandJob(CommandView& view, const QList<CommandStep>& steps, bool compareReplies) {
    // The settings are read first: a retry count out of range leaves no frames queued.
    RunSettings().retryCount();
    return view.jobs().run(steps, RunnerPolicy::Acknowledge, compareReplies);
}

bool CompareRepliesSetting() {
    return !RunSettings().ignoreAnswer;
}

bool BypassChecksumSetting() {
    return RunSettings().bypassChecksum;
}
