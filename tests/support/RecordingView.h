#pragma once
#include "runner/CommandView.h"
#include "runner/DirectJobRunner.h"

#include <QList>
#include <QPair>

#include <optional>

// A command view with no window: it keeps what a command showed, so a test
// can run the window-free commands and assert what the operator would see.
class RecordingView : public CommandView {
public:
    // Its jobs run on a step machine of its own, as on the command line.
    RecordingView() { setJobs(&m_jobs); }

    QList<QPair<int, QString>> progress;
    std::optional<ParameterField> focused;
    int ended = 0;
    QString firmwareCaption;
    QString signalCaption;

    void showProgress(int value, const QString& status) override {
        progress << qMakePair(value, status);
    }
    QString statusText() const override {
        return progress.isEmpty() ? QString() : progress.last().second;
    }
    void endCommand() override {
        ++ended;
        progress << qMakePair(0, QString());
    }
    void focusField(ParameterField field) override { focused = field; }
    void showFirmwareCaption(const QString& caption) override { firmwareCaption = caption; }
    void showSignalCaption(const QString& caption) override { signalCaption = caption; }

private:
    DirectJobRunner m_jobs;
};
