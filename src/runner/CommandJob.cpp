#include "CommandJob.h"

#include "CommandConnection.h"
#include "CommandView.h"
#include "JobRunner.h"
#include "link/Commands.h"
#include "link/Frame.h"

namespace {

// How many times the steps a lost line took go again.
constexpr int kLostLineRuns = 3;

// Any payload.
constexpr int kAnyPayload = -1;
// The identifier change is a parameter write; parameter numbers are the write's own.
constexpr std::uint8_t kNewIdentifier = 58;

// The steps that go out once: the command and, where only one use of it
// counts, its first payload byte.
struct OnceOnly {
    std::uint8_t command;
    int payload;
};
constexpr OnceOnly kSentOnce[] = {
    {Command::kResetCpu, kAnyPayload},          {Command::kResetWatchdog, kAnyPayload},
    {Command::kStatus, Command::kCounterReset}, {Command::kSms, kAnyPayload},
    {Command::kSwitchSim, kAnyPayload},         {kNewIdentifier, kAnyPayload},
};

} // namespace

bool SentOnce(const CommandStep& step) {
    const QByteArray frame = UnescapedFrame(step.frame);
    if (frame.size() < 4)
        return false;
    const auto command = static_cast<std::uint8_t>(frame.at(3));
    const int payload = frame.size() > 6 ? static_cast<std::uint8_t>(frame.at(6)) : kAnyPayload;
    for (const OnceOnly& once : kSentOnce)
        if (once.command == command && (once.payload == kAnyPayload || once.payload == payload))
            return true;
    return false;
}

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
    // opened afresh, unless the step the line took goes out once (SentOnce)
    // and had gone out.  A pulled device or a lost carrier has been told to
    // the operator and ends the command.
    const bool relay = settings.transport == TransportKind::Tcp;
    int done = 0;
    const auto mayGoAgain = [&] {
        const int head = done + result.acknowledged;
        return head >= steps.size() || !(done + result.sent > head && SentOnce(steps.at(head)));
    };
    for (int again = 0;
         relay && !result.ok && result.lineLost && again < kLostLineRuns && mayGoAgain(); ++again) {
        done += result.acknowledged;
        result = view.jobs().run(steps.mid(done), RunnerPolicy::Acknowledge, compareReplies);
    }
    result.acknowledged += done;
    result.sent += done;
    return result;
}

bool CompareRepliesSetting() {
    return !RunSettings().ignoreAnswer;
}

bool BypassChecksumSetting() {
    return RunSettings().bypassChecksum;
}
