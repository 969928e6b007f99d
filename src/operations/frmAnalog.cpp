/*
 * A modal window that polls the unit's analog input and shows the raw ADC count, the internal
 * voltage and a value scaled to the chosen sensor range. After the first show, Form_Load runs one
 * reading. Each reading arms the single-shot Timer1, whose tick reads again and then scales, so
 * readings never overlap. "Fechar", the window's close button and Esc all go through
 * adcClose_Click. It unloads at once, or leaves the unload to Reading when an exchange is under
 * way; m_reading and m_closeRequested carry that state between them. The free conversion functions
 * hold the arithmetic that Scaling uses.
 */
#include "frmAnalog.h"

#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "connection/SendCommand.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "link/Report.h"
#include "platform/Prompts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A count of 1023 gives 5.000 V after Round3.
constexpr double kVoltsPerCount = 0.00488762;
// A count of 205 gives 0 percent in Scaled4To20mA, and counts below it give negative percentages.
constexpr double kCountsAtOneVolt = 205;
constexpr double kVoltsPerCountFrom4mA = 0.00489;
constexpr double kTopCorrection = 0.001;
constexpr int kValueAt = 6; // the value's high byte: the reply's first payload byte

double Round3(double value) {
    // Under the default rounding mode, a product that lands exactly on .5 goes to the even
    // integer.
    return std::nearbyint(value * 1000) / 1000; // halves to even, like the other conversions
}

QGroupBox* Framed(const QString& title, QWidget* content, QWidget* parent) {
    // The layout reparents content into the group box, so the box owns it.
    auto* frame = new QGroupBox(title, parent);
    (new QVBoxLayout(frame))->addWidget(content);
    return frame;
}

} // namespace

double AnalogVolts(int a) {
    // A count of 512 gives 512 × 0.00488762 = 2.50246144, which rounds to 2.502.
    return Round3(a * kVoltsPerCount);
}

double Scaled0To10Volts(double volts) {
    return Round3(2 * volts);
}

double Scaled0To20mA(double volts, double base, double top) {
    // The 0 to 5 V input maps linearly onto base..top, with no rounding: 2.5 V with base 0 and top
    // 100 gives 50.
    return base + volts * (top - base) / 5;
}

double Scaled4To20mA(int a, double base, double top) {
    // A count of 1023 gives 818 × 0.00489 × 25 ≈ 100.0005 percent, so the value lands just past
    // top.
    const double percent = (a - kCountsAtOneVolt) * kVoltsPerCountFrom4mA * 100 / 4;
    return base + percent * (top - base) / 100;
}

QString AnalogText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // This uses up to 15 significant digits with the default locale's decimal separator and no
    // grouping.
    return locale.toString(value, 'g', 15);
}

frmAnalog::frmAnalog(std::function<std::int16_t()> unitId, QWidget* parent)
    : QDialog(parent), adcValue(new QLabel(QStringLiteral("000"), this)),
      voltsValue(new QLabel(QStringLiteral("000"), this)),
      tempValue(new QLabel(QStringLiteral("000"), this)),
      Frame2(Framed(QStringLiteral("Valor:"), tempValue, this)),
      v10(new QRadioButton(QStringLiteral("0V - 10V"), this)),
      ma0(new QRadioButton(QStringLiteral("0mA - 20mA"), this)),
      ma4(new QRadioButton(QStringLiteral("4mA - 20mA"), this)),
      topoText(new QLineEdit(QStringLiteral("100"), this)),
      baseText(new QLineEdit(QStringLiteral("0"), this)),
      adcClose(new QPushButton(QStringLiteral("Fechar"), this)), Timer1(new QTimer(this)),
      m_unitId(std::move(unitId)),
      m_channel(new PortChannel(PortChannelOptions::PollingWindow(), this)) {
    setWindowTitle(QStringLiteral("Portas Analógicas"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildReadouts());
    layout->addWidget(BuildScaleChoice());
    layout->addWidget(adcClose, 0, Qt::AlignHCenter);
    v10->setChecked(true);
    connect(adcClose, &QPushButton::clicked, this, &frmAnalog::adcClose_Click);
    connect(topoText, &QLineEdit::textChanged, this, &frmAnalog::topoText_Change);
    connect(baseText, &QLineEdit::textChanged, this, &frmAnalog::baseText_Change);
    // The timer is single-shot, so only the end of a reading arms the next tick.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmAnalog::Timer1_Timer);
    // The line's loss has been reported: the window ends as "Fechar" ends it.
    connect(m_channel, &PortChannel::lineLost, this, [this] {
        // The flag keeps Reading from showing the unreadable message after the loss has already
        // been reported.
        m_lineLost = true;
        adcClose_Click();
    });
}

frmAnalog::~frmAnalog() = default;

QWidget* frmAnalog::BuildReadouts() {
    auto* readouts = new QWidget(this);
    auto* row = new QHBoxLayout(readouts);
    adcValue->setToolTip(QStringLiteral("0 - 1023 (bits)"));
    row->addWidget(Framed(QStringLiteral("Valor do ADC:"), adcValue, readouts));
    row->addWidget(Framed(QStringLiteral("Voltagem interna:"), voltsValue, readouts));
    row->addWidget(Frame2);
    return readouts;
}

QWidget* frmAnalog::BuildScaleChoice() {
    auto* choice = new QGroupBox(QStringLiteral("Linearização do sensor:"), this);
    auto* grid = new QGridLayout(choice);
    grid->addWidget(v10, 0, 0);
    grid->addWidget(ma0, 1, 0);
    grid->addWidget(ma4, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Valor de Topo:"), choice), 0, 1);
    grid->addWidget(topoText, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Valor de Base:"), choice), 1, 1);
    grid->addWidget(baseText, 1, 2);
    return choice;
}

// Loading comes once the window shows, so that a refused first reading can close it again.
void frmAnalog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag keeps later show events from loading again. The zero-delay call lets the show
    // finish before the first, blocking, reading starts.
    if (!m_loaded) {
        m_loaded = true;
        QTimer::singleShot(0, this, &frmAnalog::Form_Load);
    }
}

void frmAnalog::closeEvent(QCloseEvent* event) {
    // The close is ignored and the window hidden through adcClose_Click instead, so it never
    // disappears while an exchange is running.
    event->ignore();
    adcClose_Click();
}

void frmAnalog::reject() {
    adcClose_Click();
}

void frmAnalog::Form_Load() {
    // A close request that came before the deferred load leaves the unit unread.
    if (m_closeRequested)
        return;
    // Top and base stay disabled until the first Scaling enables them for the chosen range.
    topoText->setEnabled(false);
    baseText->setEnabled(false);
    Frame2->setTitle(QStringLiteral("Escolha uma opção."));
    Reading();
}

void frmAnalog::Timer1_Timer() {
    // Scaling runs only after a reading that keeps the window open.
    if (Reading())
        Scaling();
}

// The exchange lets events run while it waits: a "Fechar" meanwhile lets the
// reading finish and closes the window right after it.
void frmAnalog::adcClose_Click() {
    m_closeRequested = true;
    if (!m_reading)
        Unload();
}

bool frmAnalog::Reading() {
    // The timer is stopped so no tick can start a second reading while the exchange lets events
    // run.
    Timer1->stop();
    m_reading = true;
    // The current connection settings are applied anew for every reading.
    m_channel->Use(CurrentConnectionSettings());
    // A port that does not open yields Skipped: nothing is exchanged or closed, and the timer is
    // armed again so the reading is retried.
    const Outcome outcome = m_channel->OpenPort() ? Exchange() : Outcome::Skipped;
    m_reading = false;
    if (outcome == Outcome::Refused && !m_lineLost)
        Prompts::MsgBox(kUnreadable);
    // A refusal or a pending close request unloads the window, and no further tick is armed.
    if (outcome == Outcome::Refused || m_closeRequested) {
        Unload();
        return false;
    }
    // The port is closed after each reading that opened it, including one that ended Broken.
    if (outcome != Outcome::Skipped)
        Attempt(kReadingProcedure, ReportVariant::Silent, [&] { m_channel->ClosePort(); });
    Timer1->start(kTickMs);
    return true;
}

// A failure here (a buffer too short for the value, say) only skips the reading.
frmAnalog::Outcome frmAnalog::Exchange() {
    // If Attempt catches a failure, the outcome stays Broken. That only skips the values, and
    // polling goes on.
    Outcome outcome = Outcome::Broken;
    Attempt(kReadingProcedure, ReportVariant::Silent, [&] {
        int bytesMsg = -1;
        QByteArray btNextMsg;
        ExchangeReceived received;
        const std::uint8_t code = SendCommand(*m_channel, m_unitId(), Command::kReadAnalog, 1,
                                              Vetor(0), bytesMsg, btNextMsg, received);
        // Only an ack or the alternative reply counts as an answer; any other code refuses the
        // reading.
        if (code != Reply::kAck && code != Reply::kAlternative) {
            outcome = Outcome::Refused;
            return;
        }
        const QByteArray& buffer = received.buffer;
        // The value needs buffer bytes 6 and 7. A shorter buffer throws here, and Attempt ends the
        // reading as Broken.
        if (buffer.size() < kValueAt + 2)
            throw Failure::subscript();
        m_adc =
            WordFromBytes(std::uint8_t(buffer.at(kValueAt)), std::uint8_t(buffer.at(kValueAt + 1)));
        m_volts = AnalogVolts(m_adc);
        voltsValue->setText(AnalogText(m_volts) + QLatin1Char('V'));
        adcValue->setText(QString::number(m_adc));
        outcome = Outcome::Read;
    });
    return outcome;
}

// On the values of the last successful reading.  Top and base count by their
// leading numbers, so a text that is no number counts as 0.
void frmAnalog::Scaling() {
    // The 0 to 10 V range ignores top and base, so the two fields are disabled for it.
    const bool scaled = !v10->isChecked();
    topoText->setEnabled(scaled);
    baseText->setEnabled(scaled);
    const double top = LeadingNumber(topoText->text());
    const double base = LeadingNumber(baseText->text());
    if (v10->isChecked()) {
        tempValue->setText(AnalogText(Scaled0To10Volts(m_volts)) + QLatin1Char('V'));
        Frame2->setTitle(QStringLiteral("Voltagem:"));
    } else if (ma0->isChecked()) {
        tempValue->setText(AnalogText(Scaled0To20mA(m_volts, base, top)) + QLatin1Char('%'));
        Frame2->setTitle(baseText->text() + QStringLiteral(" - ") + topoText->text());
    } else {
        // The 4 to 20 mA range works from the raw count, not from the rounded volts.
        tempValue->setText(AnalogText(Scaled4To20mA(m_adc, base, top)));
        Frame2->setTitle(QStringLiteral("Valor:"));
    }
}

void frmAnalog::topoText_Change() {
    if (topoText->text().isEmpty())
        topoText->setText(QStringLiteral("0"));
}

// The top is kept above the base by comparing the texts, as the window always has.
void frmAnalog::baseText_Change() {
    if (baseText->text().isEmpty()) {
        baseText->setText(QStringLiteral("0")); // that change comes back here
        return;
    }
    // With top "40" and base "50", the top becomes "50.001".
    if (topoText->text() < baseText->text())
        topoText->setText(AnalogText(LeadingNumber(baseText->text()) + kTopCorrection));
}

void frmAnalog::Unload() {
    // The window is only hidden, not destroyed. A failure while closing the port is reported
    // silently.
    Timer1->stop();
    Attempt(kReadingProcedure, ReportVariant::Silent, [&] { m_channel->ClosePort(); });
    hide();
}
