#pragma once
#include "CommandJob.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

// What the runner windows share besides their port channel: the pace of their
// timers and the way they show how far a job has come.

// The steps of a window's queues, position by position.  An entry missing
// from the replies (when they are inputs) or the captions is a failure of the
// run's statement, logged under the runner's name; the step goes without it.
QList<CommandStep> QueuedSteps(const QList<QByteArray>& frames, const QList<QByteArray>* replies,
                               const QStringList& captions);

// stepsDone of maximum, in percent: rounded to one decimal when the job has
// more than 100 steps, else cut to a whole number.
double RunnerPercentage(double stepsDone, int maximum);

// The progress bar counts hundredths of a step, so a step under way shows as
// part of a step.  SetRunnerSteps gives the bar a job of that many steps, at 0.
void SetRunnerSteps(QProgressBar* bar, int steps);
int RunnerSteps(const QProgressBar* bar);
void ShowRunnerSteps(QProgressBar* bar, double stepsDone);

// A window opening for a new job shows nothing of the previous one.
void ClearRunnerWindow(QLabel* lbl1, QLabel* lbl2, QProgressBar* bar);

// "Enviando configuração...   " followed by the percentage (shortest form, in
// the user's locale) and "%".
QString SendingCaption(double percentage);

// Lays out a runner window: caption "Realizando comandos...", the phase and
// step labels, the progress bar and "Cancelar" centred below them.
void LayOutRunnerWindow(QDialog& window, QLabel* lbl1, QLabel* lbl2, QProgressBar* progressBar,
                        QPushButton* cmdCancel);
