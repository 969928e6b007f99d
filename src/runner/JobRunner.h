#pragma once
#include "CommandJob.h"
#include "CommandRunner.h"

#include <QByteArray>
#include <QList>

// Runs a command's jobs on the step machine, with the wait and retries of the
// command's connection settings, and shows them to whoever runs the command:
// the main window's runner dialogs, or a console's progress lines.  Each
// command's owner holds its own.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual JobResult run(const QList<CommandStep>& steps, RunnerPolicy policy,
                          bool compareReplies) = 0;
    // The step machine the jobs run on, for a command that follows its steps.
    virtual CommandRunner& machine() = 0;
    // Replaces the caption of the step on the line (a firmware transfer's time left).
    virtual void showStepCaption(const QString& caption) = 0;
};
