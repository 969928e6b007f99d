#include "frmCommunication.h"

#include "ReplyMatcher.h"

#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "link/ErrorLog.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kCommunicationError =
    QStringLiteral("Erro de comunicação, por favor repita a operação.");

QPointer<frmCommunication> g_communication;

} // namespace

frmCommunication::frmCommunication(QWidget* parent)
    : QDialog(parent), lblStatus(new QLabel), ProgressBar1(new QProgressBar),
      Command1(new QPushButton(QStringLiteral("Ok"))), Timer1(new QTimer(this)),
      m_channel(new PortChannel(PortChannelOptions::SignalMonitor(), this)) {
    setWindowTitle(QStringLiteral("Nível de sinal da antena..."));
    // No close box: only "Ok" ends the monitor.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmCommunication::Command1_Click);
    Timer1->setSingleShot(true);
    Timer1->setInterval(kDesignIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &frmCommunication::Timer1_Timer);
    connect(m_channel, &PortChannel::readyRead, this, &frmCommunication::Arrived);
    // A line that goes away has been reported: the run ends as "Ok" ends it.
    connect(m_channel, &PortChannel::lineLost, this, &frmCommunication::Command1_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    setMinimumWidth(360);
}

frmCommunication::~frmCommunication() = default;

bool frmCommunication::OpenPort() {
    return m_channel->OpenPort();
}
void frmCommunication::ClosePort() {
    m_channel->ClosePort();
}
void frmCommunication::SendData(const QByteArray& frame) {
    m_channel->SendData(frame);
}
QByteArray frmCommunication::GetData() {
    return m_channel->GetData();
}
int frmCommunication::InBufferCount() {
    return m_channel->InBufferCount();
}

void frmCommunication::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    est_estado = 0;
    m_bOK = false;
    Timer1->start();
}

void frmCommunication::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void frmCommunication::reject() {
    Command1_Click();
}

void frmCommunication::Command1_Click() {
    m_bStop = true;
}

template <typename Step> void frmCommunication::Statement(Step&& step) {
    Attempt(kTimerProcedure, ReportVariant::BoxErro, std::forward<Step>(step));
}

void frmCommunication::Timer1_Timer() {
    Timer1->stop();
    Timer1->setInterval(kTickMs);
    switch (est_estado) {
    case 0:
        Open();
        break;
    case 1:
        Request();
        break;
    case 2:
        AwaitAnswer();
        break;
    case 3:
        Close();
        break;
    default:
        break;
    }
}

// State 0: the channel, an empty bar and the first request next.
void frmCommunication::Open() {
    Statement([&] { m_channel->Use(CurrentConnectionSettings()); });
    Statement([&] { OpenPort(); });
    ProgressBar1->setValue(0);
    lblStatus->setText(QStringLiteral("Abrindo serial..."));
    est_estado = 1;
    i_counter = 0;
    m_previousCount = 0;
    Timer1->start();
}

bool frmCommunication::ByEvents() const {
    return m_channel->settings().pacing == Pacing::Events;
}

// State 1: send the request of the cycle.
void frmCommunication::Request() {
    m_arrived.clear();
    if (!col_dados.isEmpty() && i_counter != i_timeout * kTicksPerTimeoutUnit)
        Statement([&] { SendData(col_dados.first()); });
    est_estado = 2;
    Timer1->start();
}

// While the answer is awaited, it ends the cycle the moment what arrived holds
// a whole valid frame.
void frmCommunication::Arrived() {
    if (!ByEvents() || est_estado != 2 || col_resp.isEmpty())
        return;
    Statement([&] { m_arrived += GetData(); });
    QByteArray buffer = m_arrived;
    int count = int(buffer.size());
    int bytesMsg = -1;
    QByteArray frame;
    Statement([&] { TakeOwnReply(buffer, count, bytesMsg, frame, false); });
    if (bytesMsg < 0)
        return;
    Timer1->stop();
    const int arrived = int(m_arrived.size());
    ShowAnswer(std::exchange(m_arrived, {}), arrived);
}

// State 2: wait until the answer stops growing or the cycle times out; by
// events the ticks only count the time-out, the answer ends the cycle itself.
void frmCommunication::AwaitAnswer() {
    ++i_counter;
    if (ByEvents())
        return AwaitByEvents();
    if (StillArriving())
        return;
    int waiting = 0;
    Statement([&] { waiting = InBufferCount(); });
    if (!col_resp.isEmpty() && waiting >= 1)
        Statement([&] { m_arrived += GetData(); });
    const bool hasData = !m_arrived.isEmpty();
    if (!hasData && m_bStop) {
        EndCycle(); // nothing on its way: "Ok" need not wait out the time-out
        return;
    }
    // Nothing yet, or a frame still arriving in pieces: wait while the cycle lasts.
    if ((!hasData || FrameUnderWay(m_arrived)) && i_counter < i_timeout * kTicksPerTimeoutUnit) {
        Timer1->start();
        return;
    }
    const int count = int(m_arrived.size());
    ShowAnswer(std::exchange(m_arrived, {}), count);
}

// An answer not yet whole when the cycle times out is shown as it is.
void frmCommunication::AwaitByEvents() {
    const bool hasData = !m_arrived.isEmpty();
    if (!hasData && m_bStop) {
        EndCycle();
        return;
    }
    if (i_counter < i_timeout * kTicksPerTimeoutUnit) {
        Timer1->start();
        return;
    }
    const int count = int(m_arrived.size());
    ShowAnswer(std::exchange(m_arrived, {}), count);
}

bool frmCommunication::StillArriving() {
    int waiting = 0;
    Statement([&] { waiting = InBufferCount(); });
    if (waiting > 0 && waiting > m_previousCount) {
        m_previousCount = waiting;
        Timer1->start();
        return true;
    }
    m_previousCount = 0;
    return false;
}

// count: the bytes the answer was taken as (0: nothing arrived, read as one zero byte).
void frmCommunication::ShowAnswer(QByteArray content, int count) {
    i_counter = 0;
    if (count == 0) {
        content = QByteArray(1, '\0');
        count = 1;
    }
    count = std::min(count, static_cast<int>(content.size()));
    int bytesMsg = -1;
    QByteArray frame = content;
    Statement([&] { TakeOwnReply(content, count, bytesMsg, frame, true); });
    ShowReading(m_bCSQ ? SignalFromByte(frame, bytesMsg) : SignalFromText(frame, bytesMsg));
    EndCycle();
}

// The first frame of the answer that is the request's own reply (ReplyMatcher);
// the others are dropped (and logged, when the answer is taken).  bytesMsg
// stays -1 when there is none.
void frmCommunication::TakeOwnReply(QByteArray& content, int& count, int& bytesMsg,
                                    QByteArray& frame, bool log) {
    ReplyMatcher::Awaited request;
    if (col_dados.isEmpty() || !ReplyMatcher::FromRequest(col_dados.first(), request))
        return;
    for (ValidaPacote(content, count, bytesMsg, frame); bytesMsg != -1;
         ValidaPacote(content, count, bytesMsg, frame)) {
        const ReplyMatcher::Judgement judgement = ReplyMatcher::Judge(frame, request, true);
        if (judgement.verdict == ReplyMatcher::Verdict::Accepted)
            return;
        if (log)
            LogDroppedReply(kTimerProcedure, judgement.reason.isEmpty() ? QStringLiteral("recusa")
                                                                        : judgement.reason);
    }
}

void frmCommunication::ShowReading(const SignalReading& reading) {
    if (reading.kind == SignalReading::Kind::Short) {
        Prompts::MsgBox(kCommunicationError);
        return;
    }
    if (reading.kind == SignalReading::Kind::OutOfScale)
        return;
    Statement([&] {
        if (reading.bar < ProgressBar1->minimum() || reading.bar > ProgressBar1->maximum())
            throw Failure::invalidProperty();
        ProgressBar1->setValue(static_cast<int>(reading.bar));
    });
    lblStatus->setText(reading.label);
    emit readingShown(reading.label);
}

void frmCommunication::EndCycle() {
    if (m_bStop) {
        m_bOK = true;
        est_estado = 3;
    } else {
        est_estado = 1; // the next cycle asks again
    }
    Timer1->start();
}

// State 3: close the channel, empty the queues and hide, which ends the modal show.
void frmCommunication::Close() {
    Timer1->stop();
    Statement([&] { ClosePort(); });
    col_dados.clear();
    col_resp.clear();
    col_strings.clear();
    ProgressBar1->setValue(0);
    lblStatus->setText(QStringLiteral("Fechando serial..."));
    est_estado = 0;
    m_bOK = true;
    hide();
}

frmCommunication& CommunicationWindow() {
    if (!g_communication)
        g_communication = new frmCommunication;
    return *g_communication;
}

bool CommunicationWindowLoaded() {
    return !g_communication.isNull();
}

void UnloadCommunicationWindow() {
    if (g_communication) {
        g_communication->hide();
        delete g_communication.data();
    }
}
