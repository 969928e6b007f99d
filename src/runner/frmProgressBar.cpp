#include "frmProgressBar.h"

#include "RunnerProgress.h"
#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Clock.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int kDesignIntervalMs = 200;
constexpr int kTicksPerTimeoutSecond = 50;
constexpr int kMinimumReplyBytes = 4;

const QString kOpening = QStringLiteral("Abrindo serial...");
const QString kClosing = QStringLiteral("Fechando serial...");

QPointer<frmProgressBar> g_progressBar;

// The head of a queue; a queue shorter than the others is a failure of the statement.
template <typename List> auto head(const List& list) {
    if (list.isEmpty())
        throw Failure::subscript();
    return list.first();
}

template <typename List> void removeHead(List& list) {
    if (list.isEmpty())
        throw Failure::subscript();
    list.removeFirst();
}

} // namespace

frmProgressBar::frmProgressBar(QWidget* parent)
    : QDialog(parent), lbl1(new QLabel), lbl2(new QLabel), ProgressBar1(new QProgressBar),
      cmdCancel(new QPushButton(QStringLiteral("Cancelar"))), Timer1(new QTimer(this)),
      m_channel(new PortChannel(PortChannelOptions::CommandRunner(), this)) {
    // No close box: the run ends by itself or through "Cancelar".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LayOutRunnerWindow(*this, lbl1, lbl2, ProgressBar1, cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgressBar::cmdCancel_Click);
    connect(m_channel, &PortChannel::lineLost, this, &frmProgressBar::cmdCancel_Click);

    Timer1->setSingleShot(true);
    Timer1->setInterval(kDesignIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &frmProgressBar::Timer1_Timer);
    m_channel->setAbortCheck([this] { return m_cancelled; });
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

// Activation: every show starts a new job in state 0.
void frmProgressBar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (est_estado == 3) // a cancelled run has not finished yet: its channel goes first
        CloseChannel();
    ClearRunnerWindow(lbl1, lbl2, ProgressBar1);
    est_estado = 0;
    m_bOK = false;
    i_acknowledged = 0;
    m_matcher.startJob(b_ComparaRespostas);
    m_cancelled = false;
    Timer1->start();
}

void frmProgressBar::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void frmProgressBar::reject() {
    cmdCancel_Click();
}

void frmProgressBar::cmdCancel_Click() {
    m_bOK = false;
    est_estado = 3;
    m_cancelled = true;
    EmptyQueues(); // the caller may queue its next job before the finishing tick
    hide();
}

template <typename Step> void frmProgressBar::Statement(Step&& step) {
    Attempt(kTimerProcedure, ReportVariant::LogOnly, std::forward<Step>(step));
}

void frmProgressBar::TimerOn() {
    Timer1->start();
}

void frmProgressBar::ShowProgress(double stepsDone) {
    const QString text = SendingCaption(RunnerPercentage(stepsDone, RunnerSteps(ProgressBar1)));
    lbl1->setText(text);
    ShowRunnerSteps(ProgressBar1, stepsDone);
    emit progressShown(text, ProgressBar1->value());
}

bool frmProgressBar::PumpAndCheckCancel() {
    Clock::PumpEvents();
    return m_cancelled;
}

void frmProgressBar::Timer1_Timer() {
    Timer1->stop();
    Statement([&] { Timer1->setInterval(RunnerTickInterval()); });
    switch (est_estado) {
    case 0:
        Start();
        break;
    case 1:
        SendHeadStep();
        break;
    case 2:
        AwaitReply();
        break;
    case 3:
        Finish();
        break;
    default:
        break;
    }
}

// State 0: open the channel and get ready for the first step.
void frmProgressBar::Start() {
    Statement([&] { m_channel->Use(CurrentConnectionSettings()); });
    Statement([&] { OpenPort(); });
    // Nothing of this job has been sent yet: what waits is a late reply to an
    // earlier one and must not be taken for this job's.
    Statement([&] { m_channel->DiscardInput(); });
    if (m_cancelled) { // cancelled during the modem dialogue
        TimerOn();
        return;
    }
    Statement([&] { SetRunnerSteps(ProgressBar1, static_cast<int>(col_dados.size())); });
    lbl1->setText(kOpening);
    lbl2->clear();
    emit progressShown(kOpening, 0);
    est_estado = col_dados.isEmpty() ? 3 : 1;
    i_dado = 0;
    n_retryDado = 0;
    i_counter = 0;
    TimerOn();
}

// State 1: send the head step (unless it is being waited for, or the time-out is 0).
void frmProgressBar::SendHeadStep() {
    if (!col_dados.isEmpty() && i_counter == 0 && i_timeout > 0) {
        Statement([&] { lbl2->setText(head(col_strings)); });
        Statement([&] { SendData(head(col_dados)); });
        // The step on the line counts as half done.
        Statement([&] { ShowProgress(RunnerSteps(ProgressBar1) - col_dados.size() + 0.5); });
    }
    est_estado = 2;
    TimerOn();
}

// State 2: wait until the received count stops growing, then look for the
// step's reply among the frames received.  Replies owed by earlier steps are
// passed over as if they had not come.
void frmProgressBar::AwaitReply() {
    ++i_counter;
    if (StillArriving())
        return;
    QByteArray buffer;
    int count = 0;
    QByteArray accepted;
    const Examined examined =
        TakeReply(buffer, count) ? ExamineReply(buffer, count, accepted) : Examined::Nothing;
    if (examined == Examined::Nothing && i_counter < i_timeout * kTicksPerTimeoutSecond) {
        TimerOn(); // keep waiting
        return;
    }
    i_counter = 0;
    if (examined == Examined::Accepted) {
        AcceptStep(accepted);
        return;
    }
    m_matcher.noteAttemptFailed();
    FailedTry();
    TimerOn();
}

// True (and the tick ends) while the byte count still grows from tick to tick,
// or when a cancel arrived while events were pumped.
bool frmProgressBar::StillArriving() {
    int waiting = 0;
    Statement([&] { waiting = InBufferCount(); });
    if (waiting == 0)
        return false;
    if (PumpAndCheckCancel()) {
        TimerOn();
        return true;
    }
    Statement([&] { waiting = InBufferCount(); });
    if (waiting > m_previousCount) {
        m_previousCount = static_cast<std::int16_t>(waiting);
        TimerOn();
        return true;
    }
    m_previousCount = 0;
    return false;
}

// Reads what arrived when a reply is expected and at least 4 bytes wait.
bool frmProgressBar::TakeReply(QByteArray& buffer, int& count) {
    bool hasData = false;
    if (col_resp.isEmpty())
        return false;
    Statement([&] {
        if (InBufferCount() >= kMinimumReplyBytes) {
            buffer = GetData();
            count = static_cast<int>(buffer.size());
            hasData = true;
        }
    });
    return hasData;
}

// Examines the frames received, in order, until one is the step's reply.  A
// frame that is no reply looked for makes the try fail, unless a later frame is
// the step's reply.
frmProgressBar::Examined frmProgressBar::ExamineReply(QByteArray& buffer, int& count,
                                                      QByteArray& accepted) {
    const QByteArray expected = ExpectedReply();
    bool swallowed = false;
    bool dropped = false;
    while (true) {
        int bytesMsg = -1;
        QByteArray frame;
        Statement([&] { ValidaPacote(buffer, count, bytesMsg, frame); });
        if (bytesMsg == -1)
            return swallowed && !dropped ? Examined::Nothing : Examined::NotAccepted;
        switch (m_matcher.examine(frame, expected)) {
        case ReplyMatcher::Verdict::Accepted:
            accepted = frame;
            SettleRest(buffer, count);
            return Examined::Accepted;
        case ReplyMatcher::Verdict::Swallowed:
            swallowed = true;
            break;
        case ReplyMatcher::Verdict::Dropped:
            dropped = true;
            break;
        }
    }
}

// The frames read after the step's reply can only be replies still owed:
// they are counted as paid, so no later step waits for them.
void frmProgressBar::SettleRest(QByteArray& buffer, int& count) {
    while (true) {
        int bytesMsg = -1;
        QByteArray frame;
        Statement([&] { ValidaPacote(buffer, count, bytesMsg, frame); });
        if (bytesMsg == -1)
            return;
        m_matcher.settleOwed(frame);
    }
}

// The head of the expected replies, unescaped (empty when it cannot be read).
QByteArray frmProgressBar::ExpectedReply() {
    QByteArray expected;
    Statement([&] {
        QByteArray copy = head(col_resp);
        int copyCount = static_cast<int>(copy.size());
        int expectedBytes = -1;
        ValidaPacote(copy, copyCount, expectedBytes, expected);
    });
    return expected;
}

void frmProgressBar::FailedTry() {
    ++n_retryDado;
    if (n_retryDado > m_iRetries) {
        est_estado = 3;
        n_retryDado = 0;
        m_bOK = false;
    } else {
        est_estado = 1; // the same step again
    }
}

void frmProgressBar::AcceptStep(const QByteArray& frame) {
    n_retryDado = 0;
    m_bOK = true;
    ++i_acknowledged;
    Statement([&] { removeHead(col_dados); });
    Statement([&] { removeHead(col_resp); });
    Statement([&] { removeHead(col_strings); });
    if (col_dados.isEmpty()) {
        est_estado = 3;
        b_Answerdata = frame;
    } else {
        ++i_dado;
        Statement([&] { ShowProgress(RunnerSteps(ProgressBar1) - col_dados.size()); });
        if (PumpAndCheckCancel()) {
            TimerOn();
            return;
        }
        est_estado = 1;
    }
    TimerOn();
}

// State 3: close the channel, empty the queues and hide, which ends the modal show.
void frmProgressBar::Finish() {
    Timer1->stop();
    CloseChannel();
    EmptyQueues();
    ProgressBar1->setValue(ProgressBar1->maximum());
    lbl1->setText(kClosing);
    emit progressShown(kClosing, ProgressBar1->value());
    m_cancelled = false;
    est_estado = 0;
    hide();
}

void frmProgressBar::CloseChannel() {
    Statement([&] {
        if (m_channel->serialPort().isOpen())
            m_channel->serialPort().close();
    });
    Statement([&] { ClosePort(); });
}

void frmProgressBar::EmptyQueues() {
    dados_clean();
    resp_clean();
    string_clean();
}

frmProgressBar& ProgressBar() {
    if (!g_progressBar)
        g_progressBar = new frmProgressBar;
    return *g_progressBar;
}

void UnloadProgressBar() {
    if (g_progressBar) {
        g_progressBar->hide();
        delete g_progressBar.data();
    }
}
