#include "frmDebug.h"

#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "link/Report.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include <utility>

namespace {

// Design size and places, in twips (1/1440 inch).
constexpr int kWindowWidth = 9795;
constexpr int kWindowHeight = 3615;
constexpr int kTextWidth = 9735;
constexpr int kTextHeight = 3015;
constexpr int kOkLeft = 3960;
constexpr int kCopyLeft = 7800;
constexpr int kButtonsTop = 3120;
constexpr int kOkWidth = 1455;
constexpr int kCopyWidth = 495;
constexpr int kButtonHeight = 375;
constexpr int kTextMarginRight = 100;
constexpr int kButtonMarginBottom = 400;

QPointer<frmDebug> g_debug;
bool g_closeRequest = false;

QTextCharFormat weight(QFont::Weight w) {
    QTextCharFormat format;
    format.setFontWeight(w);
    return format;
}

} // namespace

bool& DebugCloseRequest() {
    return g_closeRequest;
}

// Loading: an empty text box, no close request, the timer on (first tick after 200 ms).
frmDebug::frmDebug(QWidget* parent)
    : QDialog(parent), txtRecv1(new QTextEdit(this)),
      Command1(new QPushButton(QStringLiteral("OK"), this)),
      cmdCopy(new QPushButton(QStringLiteral("Copy"), this)), Timer1(new QTimer(this)),
      m_channel(new PortChannel(PortChannelOptions::Debugger(), this)), m_quiet(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Debugger"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    txtRecv1->setAcceptRichText(false);
    txtRecv1->setGeometry(0, 0, Twips(kTextWidth), Twips(kTextHeight));
    Command1->setGeometry(Twips(kOkLeft), Twips(kButtonsTop), Twips(kOkWidth),
                          Twips(kButtonHeight));
    cmdCopy->setGeometry(Twips(kCopyLeft), Twips(kButtonsTop), Twips(kCopyWidth),
                         Twips(kButtonHeight));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    cmdCopy->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &frmDebug::Command1_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmDebug::cmdCopy_Click);
    resize(Twips(kWindowWidth), Twips(kWindowHeight));

    txtRecv1->clear();
    DebugCloseRequest() = false;
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmDebug::Timer1_Timer);
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &frmDebug::ShowPending);
    connect(m_channel, &PortChannel::readyRead, this, &frmDebug::Arrived);
    connect(m_channel, &PortChannel::lineLost, this, &frmDebug::Command1_Click);
    Timer1->start(kFirstTickMs);
}

frmDebug::~frmDebug() = default;

int frmDebug::Twips(int twips) const {
    return qRound(twips * logicalDpiX() / 1440.0);
}

void frmDebug::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int buttonsTop = height() - Command1->height() - Twips(kButtonMarginBottom);
    txtRecv1->resize(width() - Twips(kTextMarginRight),
                     height() - Command1->height() - Twips(kButtonMarginBottom));
    Command1->move(Command1->x(), buttonsTop);
    cmdCopy->move(cmdCopy->x(), buttonsTop);
}

// Centred on its owner (the window in front when it has none).
void frmDebug::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const QWidget* owner = parentWidget() ? parentWidget() : QApplication::activeWindow();
    if (owner && owner != this)
        move(owner->geometry().center() - rect().center());
}

void frmDebug::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void frmDebug::reject() {}

void frmDebug::Command1_Click() {
    DebugCloseRequest() = true;
}

void frmDebug::cmdCopy_Click() {
    Desktop::ClearClipboard();
    const QString text = txtRecv1->toPlainText();
    if (!text.isEmpty())
        Desktop::SetClipboardText(text);
}

QString frmDebug::StampText(const QDateTime& at) {
    const QLocale system = QLocale::system();
    // The long time format with seconds, without the time zone it may name.
    QString time = system.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return system.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           system.toString(at.time(), time.trimmed());
}

void frmDebug::Timer1_Timer() {
    Timer1->stop();
    Timer1->setInterval(kTickMs);
    switch (est_estado) {
    case 0:
        Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] {
            m_channel->Use(CurrentConnectionSettings());
            m_channel->OpenPort();
        });
        est_estado = 1;
        Timer1->start();
        break;
    case 1:
        Listen();
        break;
    case 2:
        Close();
        break;
    default:
        break;
    }
}

// State 1: show what arrived; after "OK", close at the next tick.
void frmDebug::Listen() {
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] {
        if (m_channel->InBufferCount() > 0)
            TakeChunk(m_channel->GetText());
    });
    if (DebugCloseRequest())
        est_estado = 2;
    Timer1->start();
}

namespace {

bool EndsLine(const QString& text) {
    return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

} // namespace

// A line is shown once it has ended; one that has not is waited for up to
// the reply time-out from its first piece, so a line handed over in pieces is
// shown whole and an endless one still shows.
void frmDebug::TakeChunk(const QString& text) {
    m_pending += text;
    if (EndsLine(m_pending))
        ShowPending();
    else if (!m_quiet->isActive())
        m_quiet->start(
            std::max(m_channel->settings().replyTimeoutMs(), m_channel->settings().quietGapMs()));
}

// The rest of an unfinished line; other arrivals wait for the next tick.
void frmDebug::Arrived() {
    if (m_pending.isEmpty())
        return;
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] { TakeChunk(m_channel->GetText()); });
}

void frmDebug::ShowPending() {
    m_quiet->stop();
    if (!m_pending.isEmpty())
        AppendChunk(std::exchange(m_pending, {}));
}

// New text always goes at the end, whatever the operator did in the box.
void frmDebug::AppendChunk(const QString& text) {
    QTextCursor cursor(txtRecv1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + StampText(Clock::Now()) + QLatin1Char('\n'),
                      weight(QFont::Bold));
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(plain, weight(QFont::Normal));
    txtRecv1->setTextCursor(cursor);
    txtRecv1->ensureCursorVisible();
}

// State 2: the timer stays off; close the channel and hide, which ends the modal show.
void frmDebug::Close() {
    ShowPending();
    Attempt(kTimerProcedure, ReportVariant::LogAndBox, [&] { m_channel->ClosePort(); });
    est_estado = 0;
    hide();
}

frmDebug& DebugWindow() {
    if (!g_debug)
        g_debug = new frmDebug;
    return *g_debug;
}

bool DebugWindowLoaded() {
    return !g_debug.isNull();
}

void UnloadDebugWindow() {
    if (g_debug) {
        g_debug->hide();
        delete g_debug.data();
    }
}
