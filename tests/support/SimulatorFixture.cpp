/*
 * Starts the in-process unit simulator on a pseudo-terminal or on loopback TCP and fills the
 * shared settings dialog to reach it, then applies the wait, retry and checksum settings common to
 * both. The free helpers stretch the tests' own waits by an environment factor and list the unit's
 * received frame codes.
 */
#include "SimulatorFixture.h"

#include "connection/frmProperties.h"
#include "platform/SettingsStore.h"
#include "sim/PtyPair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

namespace {
const QString kApp = QStringLiteral("Quellmar");
} // namespace

SimulatorFixture::SimulatorFixture() : m_simulator(std::make_unique<sim::Simulator>()) {}

SimulatorFixture::~SimulatorFixture() {
    // The simulator goes first because it serves the pty's master descriptor, which must stay open
    // until it stops.
    m_simulator.reset();
    m_pty.reset();
}

bool SimulatorFixture::start(const QString& transport) {
    if (transport == QLatin1String("pty"))
        return startPty();
    if (transport == QLatin1String("tcp"))
        return startTcp();
    // Any name other than "pty" or "tcp" leaves nothing started and the reason in errorString().
    m_error = QStringLiteral("unknown transport \"%1\"").arg(transport);
    return false;
}

bool SimulatorFixture::startPty() {
    m_pty = std::make_unique<sim::PtyPair>();
    if (!m_pty->isOpen()) {
        m_error = QStringLiteral("no pseudo-terminal: %1").arg(m_pty->errorString());
        return false;
    }
    m_simulator->attachPtyMaster(m_pty->masterFd());
    SettingsStore::SaveSetting(kApp, QStringLiteral("Ports"), QStringLiteral("COM1"),
                               m_pty->slavePath());
    frmProperties& p = Properties();
    p.ckEnableSerial->setChecked(true);
    p.cboPort->setCurrentIndex(0);
    p.cboSpeed->setCurrentText(QStringLiteral("9600"));
    p.cboParity->setCurrentIndex(0); // "None": a pty takes no parity
    useCommonSettings();
    return true;
}

bool SimulatorFixture::startTcp() {
    // Port 0 lets the system pick a free port, which tcpPort() then reports for the settings
    // below.
    if (!m_simulator->listenTcp(QHostAddress::LocalHost, 0)) {
        m_error = QStringLiteral("cannot listen on loopback: %1").arg(m_simulator->errorString());
        return false;
    }
    frmProperties& p = Properties();
    p.ckEnableTCP->setChecked(true);
    p.txtHostIp->setText(QStringLiteral("127.0.0.1"));
    p.txtHostPort->setText(QString::number(m_simulator->tcpPort()));
    p.cboSpeed->setCurrentText(QStringLiteral("9600"));
    useCommonSettings();
    return true;
}

void SimulatorFixture::useCommonSettings() {
    frmProperties& p = Properties();
    p.txtWait->setText(QStringLiteral("0.1")); // after the transport box, which sets its own
    p.txtRetry->setText(QStringLiteral("2"));
    p.ckIgnoreAnswer->setChecked(false);
    p.ckBypassChecksum->setChecked(false);
}

void SimulatorFixture::useModem() {
    Properties().ckEnableModem->setChecked(true);
    m_simulator->setModemMode(true);
}

QString SimulatorFixture::ptyPath() const {
    return m_pty ? m_pty->slavePath() : QString();
}

bool SimulatorFixture::writeToTool(const QByteArray& bytes) {
    if (!m_pty)
        return false;
    // A short or failed write (-1) counts as failure; only writing every byte returns true.
    return ::write(m_pty->masterFd(), bytes.constData(), bytes.size()) == bytes.size();
}

double TestTimeScale() {
    // Read once per process, so a later change to the variable has no effect.
    static const double scale = [] {
        bool ok = false;
        const double given = qEnvironmentVariable("QUELLMAR_TEST_TIME_SCALE").toDouble(&ok);
        // Unparsable values and values below 1 fall back to 1: "0.5" gives 1.0, "3" gives 3.0.
        return ok && given >= 1 ? given : 1.0;
    }();
    return scale;
}

int ScaledMs(int ms) {
    // Rounded to whole milliseconds: 5000 ms at a scale of 1.5 becomes 7500.
    return qRound(ms * TestTimeScale());
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // True if the condition held before the scaled timeout, false if time ran out.
    return QTest::qWaitFor(condition, ScaledMs(timeoutMs));
}

void AddTransportRows() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("pty") << QStringLiteral("pty");
    QTest::newRow("tcp") << QStringLiteral("tcp");
}

QList<int> ReceivedCodes(const sim::Simulator& unit) {
    QList<int> codes;
    for (const sim::Frame& f : unit.receivedFrames())
        codes << f.code();
    return codes;
}
