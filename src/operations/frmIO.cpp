#include "frmIO.h"

#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMissesBeforeGrey = 3;
constexpr int kReadReplySize = 3; // 68, input mask, output mask
constexpr int kLeastReply = 4;

std::uint8_t byteAt(const QByteArray& bytes, int index) {
    return std::uint8_t(bytes.at(index));
}

QGroupBox* BoxRow(const QString& title, const QString& prefix, std::array<QCheckBox*, 4>& boxes,
                  QWidget* parent) {
    auto* frame = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(frame);
    for (int i = 0; i < int(boxes.size()); ++i) {
        boxes[i] = new QCheckBox(prefix + QString::number(i + 1), frame);
        row->addWidget(boxes[i]);
    }
    return frame;
}

void ShowState(QCheckBox* box, Qt::CheckState state) {
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
}

void ShowBits(const std::array<QCheckBox*, 4>& boxes, int mask) {
    for (int i = 0; i < int(boxes.size()); ++i)
        ShowState(boxes[i], (mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

} // namespace

int& IoMissCount() {
    static int misses = 0;
    return misses;
}

IoFrame ReadIoFrame(QByteArray bytes) {
    int count = int(bytes.size());
    int bytesMsg = -1;
    QByteArray frame;
    ValidaPacote(bytes, count, bytesMsg, frame);
    if (bytesMsg < 0)
        return {};
    IoFrame f;
    f.valid = true;
    f.id = byteAt(frame, 1) | byteAt(frame, 2) << 8;
    f.code = byteAt(frame, 3);
    f.length = byteAt(frame, 4) | byteAt(frame, 5) << 8;
    f.payload = frame.mid(6, f.length);
    return f;
}

// Loading: no change pending, no close request, state 0, the timer on.
frmIO::frmIO(std::function<std::int16_t()> unitId, QWidget* parent)
    : QDialog(parent), Command1(new QPushButton(QStringLiteral("Ok"), this)),
      Timer1(new QTimer(this)), m_unitId(std::move(unitId)),
      m_channel(new PortChannel(PortChannelOptions::PollingWindow(), this)) {
    setWindowTitle(QStringLiteral("Entradas e Saídas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BoxRow(QStringLiteral("Entradas "), QStringLiteral("E"), ckEntrada, this));
    layout->addWidget(BoxRow(QStringLiteral("Saídas "), QStringLiteral("S"), ckSaida, this));
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmIO::Command1_Click);
    for (QCheckBox* box : ckEntrada)
        connect(box, &QCheckBox::clicked, this, [] { QCoreApplication::processEvents(); });
    for (QCheckBox* box : ckSaida)
        box->installEventFilter(this);

    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmIO::Timer1_Timer);
    connect(m_channel, &PortChannel::readyRead, this, &frmIO::Arrived);
    connect(m_channel, &PortChannel::lineLost, this, &frmIO::Command1_Click);
    Timer1->start(kTickMs);
}

// Unloading: no more ticks, and the serial port is left closed.
frmIO::~frmIO() {
    Timer1->stop();
    b_CloseRequested = true;
    if (m_channel->serialPort().isOpen())
        m_channel->serialPort().close();
}

// Only a mouse release on an output box asks for the outputs to be sent.
bool frmIO::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        b_OutputPending = true;
    return QDialog::eventFilter(watched, event);
}

// A close box offered by the window manager ends the window like "Ok": at
// the next tick, which closes the channel first.
void frmIO::closeEvent(QCloseEvent* event) {
    event->ignore();
    Command1_Click();
}

void frmIO::reject() {}

void frmIO::Command1_Click() {
    b_CloseRequested = true;
}

int frmIO::OutputMask() const {
    int mask = 0;
    for (int i = 0; i < int(ckSaida.size()); ++i) {
        if (ckSaida[i]->checkState() == Qt::Checked)
            mask |= 1 << i;
    }
    return mask;
}

void frmIO::Timer1_Timer() {
    Timer1->stop();
    if (b_CloseRequested)
        est_estado = 3;
    switch (est_estado) {
    case 0:
        m_channel->Use(CurrentConnectionSettings());
        if (m_channel->OpenPort())
            est_estado = 1;
        break;
    case 1:
        b_ReplyTaken = false;
        Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] { SendRequest(); });
        est_estado = 2;
        break;
    case 2:
        // A reply still arriving in pieces keeps the cycle waiting.
        est_estado = !b_ReplyTaken && Receive() ? 2 : 1;
        break;
    default:
        Close();
        return;
    }
    Timer1->start(kTickMs);
}

void frmIO::SendRequest() {
    const bool bypass = m_channel->settings().bypassChecksum;
    if (b_OutputPending) {
        const QByteArray payload = Vetor(1) + Vetor(std::uint8_t(OutputMask())) + Vetor(0);
        m_channel->SendData(MontaComando(m_unitId(), Command::kSetOutputs, 3, payload, bypass));
    } else {
        m_channel->SendData(MontaComando(m_unitId(), Command::kReadIo, 1, Vetor(0), bypass));
    }
}

// While a reply is awaited, it is taken as soon as a whole valid frame has
// arrived; what comes at other times waits for the next request's reply.
void frmIO::Arrived() {
    if (m_channel->settings().pacing == Pacing::Ticks || est_estado != 2 || b_ReplyTaken)
        return;
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] {
        m_waiting += m_channel->GetData();
        if (m_waiting.size() < kLeastReply || !ReadIoFrame(m_waiting).valid)
            return;
        b_ReplyTaken = true;
        Answer(ReadIoFrame(std::exchange(m_waiting, {})));
    });
}

// Three bytes or fewer stay waiting and are read with the later ones.  A
// frame that has begun is waited for, a tick at a time, up to the reply
// time-out; true while it is.
bool frmIO::Receive() {
    IoFrame frame;
    bool arriving = false;
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] {
        if (m_waiting.size() + m_channel->InBufferCount() < kLeastReply)
            return;
        m_waiting += m_channel->GetData();
        const int ticksAllowed = m_channel->settings().replyTimeoutMs() / kTickMs;
        arriving = FrameUnderWay(m_waiting) && ++m_ticksArriving <= ticksAllowed;
        if (!arriving)
            frame = ReadIoFrame(std::exchange(m_waiting, {}));
    });
    if (arriving)
        return true;
    m_ticksArriving = 0;
    Answer(frame);
    return false;
}

// Only an acknowledgment of the unit asked counts; anything else is no reply.
void frmIO::Answer(const IoFrame& frame) {
    const bool own = frame.valid && frame.code == Reply::kAck &&
                     frame.id == static_cast<std::uint16_t>(m_unitId());
    const int answered = own && !frame.payload.isEmpty() ? byteAt(frame.payload, 0) : -1;
    if (answered == Command::kReadIo && frame.payload.size() >= kReadReplySize) {
        ShowReading(frame.payload);
    } else if (answered == Command::kSetOutputs) {
        IoMissCount() = 0;
        b_OutputPending = false;
    } else {
        ShowNoReply();
    }
}

void frmIO::ShowReading(const QByteArray& payload) {
    IoMissCount() = 0;
    ShowBits(ckEntrada, byteAt(payload, 1));
    if (!b_OutputPending)
        ShowBits(ckSaida, byteAt(payload, 2));
}

void frmIO::ShowNoReply() {
    if (++IoMissCount() < kMissesBeforeGrey)
        return;
    for (const auto& boxes : {ckEntrada, ckSaida}) {
        for (QCheckBox* box : boxes)
            ShowState(box, Qt::PartiallyChecked);
    }
}

// State 3: the timer stays off; close the channel and hide, which ends the modal show.
void frmIO::Close() {
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] { m_channel->ClosePort(); });
    hide();
}
