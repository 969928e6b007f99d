#pragma once
#include "CommandJob.h"
#include "CommandRunner.h"

#include <QByteArray>
#include <QList>

// What one job of a command came to.
struct JobResult {
    bool ok = false;
    QByteArray answer;           // Acknowledge: the last step's reply, when every step succeeded
    QList<QByteArray> collected; // Collect: one entry per request, in request order
    int acknowledged = 0;        // Acknowledge: steps acknowledged, from the head
};

// Runs a command's jobs on the step machine, with the wait and retries of the
// command's connection settings, and shows them to whoever runs the command:
// the main window's runner dialogs, or a console's progress lines.  Each
// command's owner holds its own.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual JobResult run(const QList<CommandStep>& steps, RunnerPolicy policy,
                          bool compareReplies) = 0;
};
