#pragma once
#include "app/WindowJobRunner.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include <QWidget>

// The main window's job runner with runner windows of its own, so a
// benchmark measures jobs as the window's commands run them (for an owner
// window that is not shown, which gets no keyboard back).
struct WindowJobs {
    QWidget owner;
    frmProgressBar runner;
    frmProgressBar2 bulk;
    WindowJobRunner jobs{owner, runner, bulk};

    bool run(const QList<CommandStep>& steps) {
        return jobs.run(steps, RunnerPolicy::Acknowledge, true).ok;
    }
};
