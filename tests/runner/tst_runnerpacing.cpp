// The pacing of the runner windows: events unless the settings store
// ("[Runner] TickPacing" = "1") or the command line asks for timer ticks.
// Ticks are counted, not timed.  The forced pacing lasts for the session, so
// the cases that force it come last.
#include "connection/ConnectionSettings.h"
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"
#include "runner/CommandRunner.h"
#include "runner/frmProgressBar.h"
#include "support/SimulatorFixture.h"

#include <QComboBox>
#include <QTest>

// Qt Test cases for the pacing a frmProgressBar run uses. Each case runs one acknowledged step and
// then reads pacing(), ticks() or tickIntervalMs() from the window's CommandRunner.
class RunnerPacingTest : public QObject {
    Q_OBJECT
private slots:
    void storedKeyChoosesThePacing_data();
    void storedKeyChoosesThePacing();
    void commandLineForcesTicks();
    void slowLinesTickEveryHalfSecond();

private:
    // One acknowledged step through the command queue runner.
    void runOneStep(SimulatorFixture& unit);

    // One window for all cases; every case adds its own step, and a successful run leaves the
    // lists empty.
    frmProgressBar m_runner;
};

namespace {
// Writes the TickPacing key of the Runner section that the pacing is read from; the "no key" row
// passes a null string.
void StoreTickPacing(const QString& value) {
    SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Runner"),
                               QStringLiteral("TickPacing"), value);
}
} // namespace

void RunnerPacingTest::runOneStep(SimulatorFixture& unit) {
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    frmProgressBar& runner = m_runner;
    // Command 17 with payload 1, expecting an acknowledgment whose payload names 17. With two
    // retries, a missed reply would show as extra sends in the count checked below.
    runner.dados_add(MontaComando(1, 17, 1, Vetor(1), false));
    runner.resp_add(MontaComando(1, Reply::kAck, 1, Vetor(17), false));
    runner.string_add(QStringLiteral("Comando 17"));
    runner.i_timeout = 0.1f;
    runner.m_iRetries = 2;
    runner.exec();
    QVERIFY(runner.m_bOK);
    // Exactly one send proves the step succeeded on its first try under either pacing.
    QCOMPARE(unit.simulator().receivedCount(17), 1);
}

void RunnerPacingTest::storedKeyChoosesThePacing_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("no key") << QString() << false;
    QTest::newRow("TickPacing=0") << QStringLiteral("0") << false;
    QTest::newRow("TickPacing=1") << QStringLiteral("1") << true;
}

void RunnerPacingTest::storedKeyChoosesThePacing() {
    QFETCH(QString, stored);
    QFETCH(bool, ticks);
    StoreTickPacing(stored);
    SimulatorFixture unit;

    runOneStep(unit);

    const CommandRunner& machine = m_runner.runner();
    // Only the stored value differs between the rows, so it alone decides between tick and event
    // pacing.
    QCOMPARE(machine.pacing(), ticks ? Pacing::Ticks : Pacing::Events);
    // Open, send, the count growing, steady: at least four ticks under tick pacing.
    if (ticks)
        QVERIFY2(machine.ticks() >= 4, qPrintable(QString::number(machine.ticks())));
    else
        QCOMPARE(machine.ticks(), 0);
}

void RunnerPacingTest::commandLineForcesTicks() {
    // The stored key asks for event pacing; the forced pacing must win over it.
    StoreTickPacing(QStringLiteral("0"));
    ForcePacing(Pacing::Ticks);
    SimulatorFixture unit;

    runOneStep(unit);

    QCOMPARE(m_runner.runner().pacing(), Pacing::Ticks);
    QVERIFY(m_runner.runner().ticks() >= 4);
}

void RunnerPacingTest::slowLinesTickEveryHalfSecond() {
    ForcePacing(Pacing::Ticks);
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // Selects 1200 baud in the connection properties before the run opens the port.
    Properties().cboSpeed->setCurrentText(QStringLiteral("1200"));
    frmProgressBar& runner = m_runner;
    runner.dados_add(MontaComando(1, 17, 1, Vetor(1), false));
    runner.resp_add(MontaComando(1, Reply::kAck, 1, Vetor(17), false));
    runner.string_add(QStringLiteral("Comando 17"));
    runner.i_timeout = 0.1f;

    runner.exec();

    QVERIFY(runner.m_bOK);
    // At 1200 baud a tick comes every 500 ms.
    QCOMPARE(runner.runner().tickIntervalMs(), 500);
    // The port was opened with the selected speed, no parity, 8 data bits and 1 stop bit.
    QCOMPARE(runner.channel().serialPort().settings(), QStringLiteral("1200,n,8,1"));
    // Restores 2400 baud for later use. At that speed the connection settings report a 50 ms tick
    // interval.
    Properties().cboSpeed->setCurrentText(QStringLiteral("2400"));
    QCOMPARE(CurrentConnectionSettings().tickIntervalMs(), 50);
}

QTEST_MAIN(RunnerPacingTest)
#include "tst_runnerpacing.moc"
