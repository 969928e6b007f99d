/*
 * Runs a queue of command frames through a CommandRunner on the window's own PortChannel and
 * mirrors its progress in two labels and a bar. Each show that the window system did not cause
 * resets the results and posts a start. The runner's signals then drive the window: opened sets
 * the bar's range, stepSent shows the caption and percentage, stepDone drops the head of every
 * queue, and finished stores the result, empties the queues and hides, which ends the caller's
 * exec(). A cancel empties the queues first, stops a running runner and hides.
 */
#include "frmProgressBar.h"

#include "CommandConnection.h"
#include "CommandRunner.h"
#include "RunnerProgress.h"
#include "connection/PortChannel.h"
#include "link/Report.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace {

const QString kOpening = QStringLiteral("Abrindo serial...");
const QString kClosing = QStringLiteral("Fechando serial...");

// Throws Failure::subscript on an empty list instead of doing nothing, so a queue shorter than the
// steps is reported through the Attempt that wraps the call.
template <typename List> void removeHead(List& list) {
    if (list.isEmpty())
        throw Failure::subscript();
    list.removeFirst();
}

} // namespace

frmProgressBar::frmProgressBar(QWidget* parent)
    : QDialog(parent), lbl1(new QLabel), lbl2(new QLabel), ProgressBar1(new QProgressBar),
      cmdCancel(new QPushButton(QStringLiteral("Cancelar"))),
      m_channel(new PortChannel(PortChannelOptions::CommandRunner(), this)),
      m_runner(new CommandRunner(*m_channel, this)) {
    // No close box: the run ends by itself or through "Cancelar".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LayOutRunnerWindow(*this, lbl1, lbl2, ProgressBar1, cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgressBar::cmdCancel_Click);
    connect(m_runner, &CommandRunner::opened, this, &frmProgressBar::RunOpened);
    connect(m_runner, &CommandRunner::stepSent, this, &frmProgressBar::StepSent);
    connect(m_runner, &CommandRunner::stepDone, this, &frmProgressBar::StepDone);
    connect(m_runner, &CommandRunner::finished, this, &frmProgressBar::RunFinished);
    // The channel's abort check turns true as soon as the runner stops running, for example after
    // cancel().
    m_channel->setAbortCheck([this] { return !m_runner->running(); });
}

frmProgressBar::~frmProgressBar() = default;

bool frmProgressBar::OpenPort() {
    return m_channel->OpenPort();
}
void frmProgressBar::ClosePort() {
    m_channel->ClosePort();
}
void frmProgressBar::SendData(const QByteArray& frame) {
    m_channel->SendData(frame);
}
QByteArray frmProgressBar::GetData() {
    return m_channel->GetData();
}
int frmProgressBar::InBufferCount() {
    return m_channel->InBufferCount();
}

bool frmProgressBar::running() const {
    return m_starting || m_runner->running();
}

// Activation: every show starts a new job, once the modal loop runs.
void frmProgressBar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show caused by the window system, such as restoring a minimized window, must not start a
    // second job.
    if (event->spontaneous())
        return;
    ClearRunnerWindow(lbl1, lbl2, ProgressBar1);
    m_bOK = false;
    i_acknowledged = 0;
    // The show number tags the pending start: show 1 posts with 1, and if a cancel and show 2 come
    // before it runs, m_shows is 2, so the first start does nothing and only the second runs.
    const int show = ++m_shows;
    m_starting = true;
    // Queued, so StartRun runs after exec() has entered its modal loop.
    QMetaObject::invokeMethod(
        this,
        [this, show] {
            if (show == m_shows && m_starting)
                StartRun();
        },
        Qt::QueuedConnection);
}

void frmProgressBar::closeEvent(QCloseEvent* event) {
    // The close request is refused: the window has no close box, and only the run's end or
    // "Cancelar" hides it.
    event->ignore();
}

void frmProgressBar::reject() {
    cmdCancel_Click();
}

void frmProgressBar::cmdCancel_Click() {
    m_bOK = false;
    m_starting = false;
    EmptyQueues(); // the caller may queue its next job at once
    // Before StartRun has run, clearing m_starting is enough to void the pending start; only a
    // running runner needs cancel().
    if (m_runner->running())
        m_runner->cancel();
    hide();
}

void frmProgressBar::StartRun() {
    m_starting = false;
    ConnectionSettings settings = m_channel->settings();
    // The channel's current settings are kept if RunSettings() fails; line keeps the connection as
    // read, before the job's own wait and retries are written over it.
    Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] { settings = RunSettings(); });
    const ConnectionSettings line = settings;
    settings.waitSeconds = i_timeout;
    settings.retries = m_iRetries;
    RunnerLine hooks;
    hooks.open = [this, line] { OpenChannelForRun(*m_channel, line, *m_runner); };
    // While a CommandConnection is active the channel stays open for the command's next run.
    hooks.close = [this] {
        if (!CommandConnection::Active())
            CloseChannel();
    };
    m_runner->start(QueuedSteps(col_dados, &col_resp, col_strings), RunnerPolicy::Acknowledge,
                    b_ComparaRespostas, settings, hooks);
}

void frmProgressBar::RunOpened(int steps) {
    SetRunnerSteps(ProgressBar1, steps);
    lbl1->setText(kOpening);
    lbl2->clear();
    emit progressShown(kOpening, 0);
    // Zero until the first stepSent sets it to that step's index.
    i_dado = 0;
}

void frmProgressBar::StepSent(int index, const QString& caption, double stepsDone) {
    i_dado = index;
    lbl2->setText(caption);
    ShowProgress(stepsDone);
}

void frmProgressBar::StepDone(int, double stepsDone) {
    i_acknowledged = m_runner->acknowledged();
    // Every acknowledged step drops one entry from the head of all three queues, so with three
    // steps, two entries are left in each after the first.
    for (auto* queue : {&col_dados, &col_resp})
        Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] { removeHead(*queue); });
    Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] { removeHead(col_strings); });
    // The full bar is left to RunFinished, which shows it together with "Fechando serial...".
    if (stepsDone < RunnerSteps(ProgressBar1))
        ShowProgress(stepsDone);
}

// The end of the run: results, queues emptied, "Fechando serial..." and the
// window hides, which ends the modal show.
void frmProgressBar::RunFinished(bool ok) {
    m_bOK = ok;
    // A failed or cancelled run leaves b_Answerdata as it was.
    if (ok)
        b_Answerdata = m_runner->answer();
    i_acknowledged = m_runner->acknowledged();
    if (m_runner->cancelled()) {
        if (CommandConnection* scope = CommandConnection::Active())
            scope->Release(*m_channel);
    }
    EmptyQueues();
    ProgressBar1->setValue(ProgressBar1->maximum());
    lbl1->setText(kClosing);
    emit progressShown(kClosing, ProgressBar1->value());
    hide();
}

void frmProgressBar::ShowProgress(double stepsDone) {
    const QString text = SendingCaption(RunnerPercentage(stepsDone, RunnerSteps(ProgressBar1)));
    lbl1->setText(text);
    ShowRunnerSteps(ProgressBar1, stepsDone);
    emit progressShown(text, ProgressBar1->value());
}

void frmProgressBar::CloseChannel() {
    // Each close is attempted on its own, so ClosePort still runs if closing the serial port
    // fails.
    Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] {
        if (m_channel->serialPort().isOpen())
            m_channel->serialPort().close();
    });
    Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] { ClosePort(); });
}

void frmProgressBar::EmptyQueues() {
    dados_clean();
    resp_clean();
    string_clean();
}
