#pragma once
#include "relay/PacedRelay.h"
#include "support/SimulatorFixture.h"

#include <memory>

// The unit simulator reached over one line, with the connection settings
// pointed at it:
//   "tcp"   loopback TCP, line speed 115200 (the nominal wire of its figures);
//   "pty"   a plain pseudo-terminal, 115200 (as fast as the kernel goes);
//   "relay" a pseudo-terminal through a PacedRelay at a real 9600 bit/s.
class UnitOnLine {
public:
    static inline const QStringList kLines{"tcp", "pty", "relay"};

    bool start(const QString& line);
    QString errorString() const { return m_error; }

    SimulatorFixture& fixture() { return m_fixture; }
    sim::Simulator& simulator() { return m_fixture.simulator(); }
    // The speed the wire time of this line is counted at.
    int wireSpeed() const { return m_relay ? 9600 : 115200; }
    // Bytes both ways over the wire so far, in seconds at wireSpeed().
    double wireSeconds();

private:
    SimulatorFixture m_fixture;
    std::unique_ptr<PacedRelay> m_relay; // stops before the fixture's pty closes
    QString m_error;
};
