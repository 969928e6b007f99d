#include "CommandJob.h"

#include "CommandConnection.h"
#include "frmProgressBar.h"
#include "link/Commands.h"
#include "link/Frame.h"

CommandStep AcknowledgedStep(std::int16_t id, std::uint8_t cmd, const QByteArray& payload,
                             const QString& caption) {
    const bool bypass = BypassChecksumSetting();
    return {MontaComando(id, cmd, static_cast<std::int16_t>(payload.size()), payload, bypass),
            MontaComando(id, Reply::kAck, 1, Vetor(cmd), bypass), caption};
}

bool RunCommandJob(const QList<CommandStep>& steps, bool compareReplies) {
    // The settings are read first: a retry count out of range leaves no frames queued.
    const ConnectionSettings settings = RunSettings();
    const auto timeout = static_cast<float>(settings.waitSeconds);
    const auto retries = static_cast<std::int16_t>(settings.retryCount());
    frmProgressBar& runner = ProgressBar();
    for (const CommandStep& step : steps) {
        runner.dados_add(step.frame);
        runner.resp_add(step.expected);
        runner.string_add(step.caption);
    }
    runner.i_timeout = timeout;
    runner.m_iRetries = retries;
    runner.b_ComparaRespostas = compareReplies;
    runner.exec();
    return runner.m_bOK;
}

bool CompareRepliesSetting() {
    return !RunSettings().ignoreAnswer;
}

bool BypassChecksumSetting() {
    return RunSettings().bypassChecksum;
}
