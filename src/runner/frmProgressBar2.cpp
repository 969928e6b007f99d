/*
 * Sends a queue of read requests through a CommandRunner on the window's own channel and collects
 * one reply entry per request into col_resp, with no checking or retries. As in frmProgressBar,
 * every show that the window system did not cause posts a start tagged with a show number, and the
 * runner's signals update the labels and bar. Unlike it, the request and caption queues are not
 * trimmed as steps end. With Collect each entry is appended when its step ends; with Overlap the
 * whole list is taken when the run finishes. The close box is left in place and cancels the run,
 * discarding all the queues.
 */
#include "frmProgressBar2.h"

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

} // namespace

frmProgressBar2::frmProgressBar2(QWidget* parent)
    : QDialog(parent), lbl1(new QLabel), lbl2(new QLabel), ProgressBar1(new QProgressBar),
      cmdCancel(new QPushButton(QStringLiteral("Cancelar"))),
      m_channel(new PortChannel(PortChannelOptions::CommandRunner(), this)),
      m_runner(new CommandRunner(*m_channel, this)) {
    // No window flags are changed here, so the close box stays and is routed to closeEvent.
    LayOutRunnerWindow(*this, lbl1, lbl2, ProgressBar1, cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgressBar2::cmdCancel_Click);
    connect(m_runner, &CommandRunner::opened, this, &frmProgressBar2::RunOpened);
    connect(m_runner, &CommandRunner::stepSent, this, &frmProgressBar2::StepSent);
    connect(m_runner, &CommandRunner::stepDone, this, &frmProgressBar2::StepDone);
    connect(m_runner, &CommandRunner::finished, this, &frmProgressBar2::RunFinished);
    m_channel->setAbortCheck([this] { return !m_runner->running(); });
}

frmProgressBar2::~frmProgressBar2() = default;

bool frmProgressBar2::OpenPort() {
    return m_channel->OpenPort();
}
void frmProgressBar2::ClosePort() {
    m_channel->ClosePort();
}
void frmProgressBar2::SendData(const QByteArray& frame) {
    m_channel->SendData(frame);
}
QByteArray frmProgressBar2::GetData() {
    return m_channel->GetData();
}
int frmProgressBar2::InBufferCount() {
    return m_channel->InBufferCount();
}

bool frmProgressBar2::running() const {
    return m_starting || m_runner->running();
}

// Activation: every show starts a new run, once the modal loop runs.
void frmProgressBar2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ClearRunnerWindow(lbl1, lbl2, ProgressBar1);
    m_bOK = false;
    // A pending start runs only if this is still the latest show and no cancel cleared m_starting
    // in between.
    const int show = ++m_shows;
    m_starting = true;
    QMetaObject::invokeMethod(
        this,
        [this, show] {
            if (show == m_shows && m_starting)
                StartRun();
        },
        Qt::QueuedConnection);
}

// The close box ends the run like "Cancelar" and discards what the run held,
// so the caller finds neither success nor a half-filled reply list.
void frmProgressBar2::closeEvent(QCloseEvent* event) {
    event->ignore();
    // Cancels first, then clears col_resp too, so entries collected before the close are not left
    // for the caller.
    cmdCancel_Click();
    dados_clean();
    resp_clean();
    string_clean();
}

void frmProgressBar2::reject() {
    cmdCancel_Click();
}

void frmProgressBar2::cmdCancel_Click() {
    m_bOK = false;
    m_starting = false;
    if (m_runner->running())
        m_runner->cancel();
    hide();
}

void frmProgressBar2::StartRun() {
    m_starting = false;
    ConnectionSettings settings = m_channel->settings();
    Attempt(CommandRunner::kProcedure, ReportVariant::LogOnly, [&] { settings = RunSettings(); });
    const ConnectionSettings line = settings;
    // Only the wait is taken from the caller; retries come from the settings, and m_iRetries is
    // not read.
    settings.waitSeconds = i_timeout;
    RunnerLine hooks;
    hooks.open = [this, line] { OpenChannelForRun(*m_channel, line, *m_runner); };
    // Only the serial port is closed: a TCP connection is left as it is.
    hooks.close = [this] {
        if (!CommandConnection::Active() && m_channel->serialPort().isOpen())
            m_channel->serialPort().close();
    };
    // No reply queue and no comparison: every reply is collected as it comes.
    m_runner->start(QueuedSteps(col_dados, nullptr, col_strings), policy, false, settings, hooks);
}

void frmProgressBar2::RunOpened(int steps) {
    SetRunnerSteps(ProgressBar1, steps);
    lbl2->clear();
    ShowProgress(kOpening, 0);
    // i_dado counts from 1: StepSent with index 0 sets it to 1.
    i_dado = 1;
}

void frmProgressBar2::StepSent(int index, const QString& caption, double stepsDone) {
    i_dado = index + 1;
    lbl2->setText(caption);
    ShowProgress(SendingCaption(RunnerPercentage(stepsDone, RunnerSteps(ProgressBar1))), stepsDone);
}

// Collect: each entry as its request ends.  Overlap: replies come in any
// order, so the entries are taken whole at the end.
void frmProgressBar2::StepDone(int index) {
    if (policy == RunnerPolicy::Collect)
        resp_add(m_runner->collected().at(index));
}

void frmProgressBar2::RunFinished() {
    m_bOK = m_runner->ok();
    if (policy == RunnerPolicy::Overlap)
        col_resp = m_runner->collected();
    if (m_runner->cancelled()) {
        if (CommandConnection* scope = CommandConnection::Active())
            scope->Release(*m_channel);
    }
    // Fills the bar to the step count.
    ShowProgress(kClosing, RunnerSteps(ProgressBar1));
    hide();
}

void frmProgressBar2::ShowProgress(const QString& text, double stepsDone) {
    lbl1->setText(text);
    ShowRunnerSteps(ProgressBar1, stepsDone);
    emit progressShown(text, ProgressBar1->value());
}
