#include "frmProgressBar2.h"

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

QPointer<frmProgressBar2> g_progressBar2;

} // namespace

frmProgressBar2::frmProgressBar2(QWidget* parent)
    : QDialog(parent), lbl1(new QLabel), lbl2(new QLabel), ProgressBar1(new QProgressBar),
      cmdCancel(new QPushButton(QStringLiteral("Cancelar"))), Timer1(new QTimer(this)),
      m_channel(new PortChannel(PortChannelOptions::CommandRunner(), this)) {
    LayOutRunnerWindow(*this, lbl1, lbl2, ProgressBar1, cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgressBar2::cmdCancel_Click);
    connect(m_channel, &PortChannel::lineLost, this, &frmProgressBar2::cmdCancel_Click);

    Timer1->setSingleShot(true);
    Timer1->setInterval(kDesignIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &frmProgressBar2::Timer1_Timer);
    m_channel->setAbortCheck([this] { return m_cancelled; });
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

// Activation: every show starts a new run in state 0.
void frmProgressBar2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ClearRunnerWindow(lbl1, lbl2, ProgressBar1);
    est_estado = 0;
    m_bOK = false;
    m_cancelled = false;
    Timer1->start();
}

// The close box ends the run like "Cancelar" and discards what the run held,
// so the caller finds neither success nor a half-filled reply list.
void frmProgressBar2::closeEvent(QCloseEvent* event) {
    event->ignore();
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
    est_estado = 3;
    m_cancelled = true;
    hide();
}

template <typename Step> void frmProgressBar2::Statement(Step&& step) {
    Attempt(kTimerProcedure, ReportVariant::LogOnly, std::forward<Step>(step));
}

void frmProgressBar2::TimerOn() {
    Timer1->start();
}

void frmProgressBar2::ShowProgress(const QString& text, int stepsDone) {
    lbl1->setText(text);
    ShowRunnerSteps(ProgressBar1, stepsDone);
    emit progressShown(text, ProgressBar1->value());
}

void frmProgressBar2::Timer1_Timer() {
    Timer1->stop();
    Statement([&] { Timer1->setInterval(RunnerTickInterval()); });
    switch (est_estado) {
    case 0:
        Start();
        break;
    case 1:
        SendRequest();
        break;
    case 2:
        CollectReply();
        break;
    case 3:
        Finish();
        break;
    default:
        break;
    }
}

// State 0: open the channel and get ready for the first request.
void frmProgressBar2::Start() {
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
    lbl2->clear();
    ShowProgress(kOpening, 0);
    est_estado = col_dados.isEmpty() ? 3 : 1;
    i_dado = 1;
    i_counter = 0;
    m_mostSeen = 0;
    TimerOn();
}

// State 1: send the request at position i_dado.
void frmProgressBar2::SendRequest() {
    if (!col_dados.isEmpty() && i_counter == 0 && i_timeout > 0) {
        Statement([&] { lbl2->setText(col_strings.at(i_dado - 1)); });
        Statement([&] { SendData(col_dados.at(i_dado - 1)); });
        Statement([&] {
            const int steps = RunnerSteps(ProgressBar1);
            ShowProgress(SendingCaption(RunnerPercentage(i_dado, steps)), i_dado);
        });
    }
    est_estado = 2;
    TimerOn();
}

// State 2: wait while the line is quiet, then store whatever arrived.
void frmProgressBar2::CollectReply() {
    ++i_counter;
    if (StillArriving())
        return;
    QByteArray content;
    int count = 0;
    Statement([&] {
        if (InBufferCount() >= kMinimumReplyBytes) {
            content = GetData();
            count = static_cast<int>(content.size());
        }
    });
    if (count == 0 && i_counter < i_timeout * kTicksPerTimeoutSecond) {
        TimerOn(); // keep waiting
        return;
    }
    i_counter = 0;
    m_mostSeen = 0;
    StoreReply(content, count);
    NextRequest();
}

// True (and the tick ends) while the byte count still grows from tick to tick,
// or when a cancel arrived meanwhile.  Only bytes beyond any seen before for
// this request restart the time-out: a few stray bytes that never grow into a
// reply must not hold the request open for ever.
bool frmProgressBar2::StillArriving() {
    int waiting = 0;
    Statement([&] { waiting = InBufferCount(); });
    if (waiting == 0)
        return false;
    Clock::PumpEvents();
    if (m_cancelled) {
        TimerOn();
        return true;
    }
    Statement([&] { waiting = InBufferCount(); });
    if (waiting > m_previousCount) {
        m_previousCount = static_cast<std::int16_t>(waiting);
        if (waiting > m_mostSeen) {
            m_mostSeen = waiting;
            i_counter = 0;
        }
        TimerOn();
        return true;
    }
    m_previousCount = 0;
    return false;
}

// Appends the reply entry: the bytes with escapes undone (all but the last
// position), or the single byte 0x00 when nothing came.
void frmProgressBar2::StoreReply(QByteArray content, int count) {
    if (count == 0) {
        resp_add(QByteArray(1, '\0'));
        return;
    }
    Statement([&] { TiraCharEsc(content, count, 0, count - 1); });
    resp_add(content.left(count));
}

void frmProgressBar2::NextRequest() {
    if (i_dado < col_dados.size()) {
        ++i_dado;
        est_estado = 1;
    } else {
        est_estado = 3;
        m_bOK = true;
    }
    TimerOn();
}

// State 3: close the serial port and hide, which ends the modal show.  The
// queues stay for the caller to read and empty.
void frmProgressBar2::Finish() {
    Timer1->stop();
    Statement([&] {
        if (m_channel->serialPort().isOpen())
            m_channel->serialPort().close();
    });
    ShowProgress(kClosing, RunnerSteps(ProgressBar1));
    m_cancelled = false;
    est_estado = 0;
    hide();
}

frmProgressBar2& ProgressBar2() {
    if (!g_progressBar2)
        g_progressBar2 = new frmProgressBar2;
    return *g_progressBar2;
}

void UnloadProgressBar2() {
    if (g_progressBar2) {
        g_progressBar2->hide();
        delete g_progressBar2.data();
    }
}
