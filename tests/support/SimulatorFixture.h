#pragma once
#include "sim/Simulator.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace sim {
class PtyPair;
}

// Runs the unit simulator inside the test process and points Quellmar's
// connection settings at it, so a test drives the real windows end to end.
//
//   SimulatorFixture unit;
//   QVERIFY2(unit.start(transport), qPrintable(unit.errorString())); // "pty" or "tcp"
//   unit.faults().silent = true;               // misbehave on request
//   ... run a window ...
//   QCOMPARE(unit.simulator().receivedCount(17), 3);
//
// "pty": a pseudo-terminal pair; the simulator serves its master, the slave's
//        path is stored as COM1 (settings "Ports"/"COM1") and the settings get
//        "Comunica via porta serial" ticked, COM1, 9600, parity "None".
// "tcp": the simulator listens on 127.0.0.1, port 0 (a free port); the
//        settings get "Comunica via porta TCP" ticked with that host and port.
// Both: wait "0.1", retries "2", ignore-answer and bypass-checksum unticked.
// useModem() then ticks "Comunica via modem na porta serial" and has the
// simulator's serial line answer the modem dialogue (pty only).
//
// The settings dialog object lives on between tests; every start() sets all
// the fields above again.  Destroying the fixture stops the simulator.
class SimulatorFixture {
public:
    static constexpr int kWaitMs = 5000;

    SimulatorFixture();
    ~SimulatorFixture();
    SimulatorFixture(const SimulatorFixture&) = delete;
    SimulatorFixture& operator=(const SimulatorFixture&) = delete;

    bool start(const QString& transport); // "pty" or "tcp"
    bool startPty();
    bool startTcp();
    void useModem();
    QString errorString() const { return m_error; }

    sim::Simulator& simulator() { return *m_simulator; }
    sim::UnitState& unit() { return m_simulator->state(); }
    sim::Faults& faults() { return m_simulator->faults(); }
    QString ptyPath() const;
    quint16 tcpPort() const { return m_simulator->tcpPort(); }

    // Puts raw bytes on the line towards Quellmar, past the simulator (pty only).
    bool writeToTool(const QByteArray& bytes);

private:
    static void useCommonSettings();

    std::unique_ptr<sim::PtyPair> m_pty; // outlives the simulator that serves it
    std::unique_ptr<sim::Simulator> m_simulator;
    QString m_error;
};

// How much longer the tests' own waits are than written: the environment's
// QUELLMAR_TEST_TIME_SCALE (a number from 1 up, 1 when unset), for builds that
// run slower than the tests were written for (the sanitizers).  The waits of
// the program under test are never stretched: a test sets those itself.
double TestTimeScale();
int ScaledMs(int ms);

// Pumps events until the condition holds or kWaitMs (scaled) have passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = SimulatorFixture::kWaitMs);

// The codes of the frames the unit received, in order.
QList<int> ReceivedCodes(const sim::Simulator& unit);

// Adds the column "transport" and one row per transport ("pty", "tcp") for a _data() table.
void AddTransportRows();
