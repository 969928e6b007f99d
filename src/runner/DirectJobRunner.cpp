/*
 * Runs a job to its end without a window. run builds the line hooks from the settings of the
 * moment, starts the step machine and spins a local event loop until the machine's finished signal
 * quits it, then returns the machine's result. The channel's abort check reports true whenever the
 * machine is not running. Each stepSent turns the share done into a percentage that goes with the
 * caption.
 */
#include "DirectJobRunner.h"

#include "CommandConnection.h"

#include <QEventLoop>

#include <algorithm>

DirectJobRunner::DirectJobRunner(StepShown stepShown)
    : m_stepShown(std::move(stepShown)), m_channel(PortChannelOptions::CommandRunner()),
      m_runner(m_channel) {
    m_channel.setAbortCheck([this] { return !m_runner.running(); });
    QObject::connect(&m_runner, &CommandRunner::stepSent, &m_runner,
                     [this](int, const QString& caption, double stepsDone) {
                         // max(1, …) keeps a run of no steps from dividing by zero; e.g. stepsDone
                         // 2.5 of 5 steps gives 50.
                         const int steps = std::max(1, m_runner.stepCount());
                         m_shown = static_cast<int>(100 * stepsDone / steps);
                         showStepCaption(caption);
                     });
}

JobResult DirectJobRunner::run(const QList<CommandStep>& steps, RunnerPolicy policy,
                               bool compareReplies) {
    if (m_cancelled)
        return {};
    const ConnectionSettings settings = RunSettings();
    RunnerLine line;
    line.open = [this, settings] { OpenChannelForRun(m_channel, settings, m_runner); };
    // The port is closed only when no command connection is active; an active one keeps it open.
    line.close = [this] {
        if (!CommandConnection::Active())
            m_channel.ClosePort();
    };
    QEventLoop loop;
    QObject::connect(&m_runner, &CommandRunner::finished, &loop, &QEventLoop::quit);
    m_runner.start(steps, policy, compareReplies, settings, line);
    // start may end the run before it returns, and then finished has already fired, so exec would
    // wait for a quit that never comes; the loop is entered only while a run is under way.
    if (m_runner.running())
        loop.exec();
    return m_runner.result();
}

void DirectJobRunner::showStepCaption(const QString& caption) {
    if (m_stepShown)
        m_stepShown(m_shown, caption);
}

void DirectJobRunner::cancel() {
    m_cancelled = true;
    // With no run under way, cancel still makes an active command connection release the channel.
    if (m_runner.running())
        m_runner.cancel();
    else if (CommandConnection* scope = CommandConnection::Active())
        scope->Release(m_channel);
}
