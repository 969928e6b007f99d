#pragma once
#include "runner/CommandView.h"
#include "runner/DirectJobRunner.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

// A command view with no window: it keeps what a command showed, so a test
// can run the window-free commands and assert what the operator would see.
class RecordingView : public CommandView {
public:
    // Its jobs run on a step machine of its own, as on the command line.
    RecordingView() { setJobs(&m_jobs); }

    // Every progress shown, in order; the end of a command shows (0, "").
    QList<QPair<int, QString>> progress;
    // The field focused last, and every field focused, in order.
    std::optional<ParameterField> focused;
    QList<ParameterField> focusedFields;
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
    void focusField(ParameterField field) override {
        focused = field;
        focusedFields << field;
    }
    void showFirmwareCaption(const QString& caption) override { firmwareCaption = caption; }
    void showSignalCaption(const QString& caption) override { signalCaption = caption; }

    // The progress as a console prints it: "value status" a line.
    QStringList steps() const {
        QStringList lines;
        for (const auto& [value, status] : progress)
            lines << QString::number(value) + ' ' + status;
        return lines;
    }

    // Forgets what earlier cases showed.
    void clear() {
        progress.clear();
        focused.reset();
        focusedFields.clear();
        ended = 0;
        firmwareCaption.clear();
        signalCaption.clear();
    }

private:
    DirectJobRunner m_jobs;
};
