#pragma once
#include "JobRunner.h"
#include "connection/PortChannel.h"

#include <functional>

// A job runner without a window (the command line, tests): one channel and
// one step machine of its own, the run waited for in a local event loop.
// Each step's share of the job and caption go to stepShown, when given.
class DirectJobRunner : public JobRunner {
public:
    using StepShown = std::function<void(int percent, const QString& caption)>;
    explicit DirectJobRunner(StepShown stepShown = {});

    JobResult run(const QList<CommandStep>& steps, RunnerPolicy policy,
                  bool compareReplies) override;
    CommandRunner& machine() override { return m_runner; }
    void showStepCaption(const QString& caption) override;
    // Ends the run under way and refuses later ones (Ctrl-C): they report failure.
    void cancel();

private:
    StepShown m_stepShown;
    PortChannel m_channel;
    CommandRunner m_runner;
    int m_shown = 0;
    bool m_cancelled = false;
};
