#pragma once
#include "runner/JobRunner.h"

class QDialog;
class QWidget;
class frmProgressBar;
class frmProgressBar2;

// The main window's job runner: a job of steps runs in "Realizando
// comandos..." (frmProgressBar), a bulk read in its collecting twin
// (frmProgressBar2); each is shown modally until the run ends, and then the
// keyboard goes back to the window the command came from.
class WindowJobRunner : public JobRunner {
public:
    WindowJobRunner(QWidget& owner, frmProgressBar& steps, frmProgressBar2& bulk)
        : m_owner(owner), m_steps(steps), m_bulk(bulk) {}

    JobResult run(const QList<CommandStep>& steps, RunnerPolicy policy,
                  bool compareReplies) override;
    CommandRunner& machine() override;
    void showStepCaption(const QString& caption) override;

private:
    JobResult acknowledge(const QList<CommandStep>& steps, bool compareReplies);
    JobResult collect(const QList<CommandStep>& requests, RunnerPolicy policy);
    void showModally(QDialog& runner);

    QWidget& m_owner;
    frmProgressBar& m_steps;
    frmProgressBar2& m_bulk;
};
