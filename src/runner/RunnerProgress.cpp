/*
 * Builds step queues for the runner windows and shows how far a job has come. Steps are assembled
 * position by position, and a missing reply or caption becomes a logged failure instead of
 * stopping the queue. The bar counts hundredths of a step, so SetRunnerSteps must set its range
 * before ShowRunnerSteps and RunnerSteps can rely on it.
 */
#include "RunnerProgress.h"

#include "CommandRunner.h"
#include "link/Report.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kStepsShownWithDecimals = 100;
constexpr int kBarUnitsPerStep = 100;
} // namespace

namespace {
// An index past the end throws a subscript failure, which the surrounding Attempt logs under the
// runner's procedure name.
template <typename List> auto Entry(const List& list, qsizetype i) {
    if (i >= list.size())
        throw Failure::subscript();
    return list.at(i);
}
} // namespace

QList<CommandStep> QueuedSteps(const QList<QByteArray>& frames, const QList<QByteArray>* replies,
                               const QStringList& captions) {
    QList<CommandStep> steps;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // The expected reply and the caption start empty, so a step whose entry is missing keeps
        // the empty value and still joins the queue.
        CommandStep step{frames.at(i), {}, {}};
        if (replies)
            Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly,
                    [&] { step.expected = Entry(*replies, i); });
        Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly,
                [&] { step.caption = Entry(captions, i); });
        steps.append(step);
    }
    return steps;
}

double RunnerPercentage(double stepsDone, int maximum) {
    const double p = stepsDone * 100.0 / maximum;
    // More than 100 steps: e.g. 1 of 300 is 0.333…, rounded to 0.3. With 100 or fewer: 2.5 of 4 is
    // 62.5, cut to 62.
    return maximum > kStepsShownWithDecimals ? std::nearbyint(p * 10.0) / 10.0 : std::trunc(p);
}

void SetRunnerSteps(QProgressBar* bar, int steps) {
    // E.g. 5 steps give a range of 0 to 500, so half a step is 50 units.
    bar->setRange(0, steps * kBarUnitsPerStep);
    bar->setValue(0);
}

int RunnerSteps(const QProgressBar* bar) {
    // Integer division gives back the step count that SetRunnerSteps set.
    return bar->maximum() / kBarUnitsPerStep;
}

void ShowRunnerSteps(QProgressBar* bar, double stepsDone) {
    // Rounds to the nearest hundredth of a step; 2.5 steps shows as 250.
    bar->setValue(static_cast<int>(std::nearbyint(stepsDone * kBarUnitsPerStep)));
}

void ClearRunnerWindow(QLabel* lbl1, QLabel* lbl2, QProgressBar* bar) {
    lbl1->clear();
    lbl2->clear();
    bar->setValue(bar->minimum());
}

QString SendingCaption(double percentage) {
    // The shortest form prints 62 as "62" and 0.3 with the locale's decimal sign, with no trailing
    // zeros.
    return QStringLiteral("Enviando configuração...   ") +
           QLocale().toString(percentage, 'g', QLocale::FloatingPointShortest) + QLatin1Char('%');
}

void LayOutRunnerWindow(QDialog& window, QLabel* lbl1, QLabel* lbl2, QProgressBar* progressBar,
                        QPushButton* cmdCancel) {
    window.setWindowTitle(QStringLiteral("Realizando comandos..."));
    window.setModal(true);
    progressBar->setTextVisible(false);
    // With this off, the button does not become the dialog's default when it takes focus, so Enter
    // does not press Cancel.
    cmdCancel->setAutoDefault(false);

    // The stretches on both sides centre the button; the nested layout passes to the window's
    // layout, which the window owns.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(lbl1);
    layout->addWidget(lbl2);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    window.setMinimumWidth(420);
}
