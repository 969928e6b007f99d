/*
 * Starts the simulator on the named line and points the connection settings at it. For "relay",
 * the fixture runs on a pty, and a 9600 bit/s PacedRelay opens that pty and becomes COM1. The
 * speed box is then set to wireSpeed(), and wireSeconds counts the simulator's frames at that same
 * speed.
 */
#include "UnitOnLine.h"

#include "connection/frmProperties.h"
#include "platform/SettingsStore.h"
#include "support/BenchSupport.h"

#include <QComboBox>

bool UnitOnLine::start(const QString& line) {
    const bool relay = line == QLatin1String("relay");
    if (!m_fixture.start(relay ? QStringLiteral("pty") : line)) {
        m_error = m_fixture.errorString();
        return false;
    }
    // The relay must start after the fixture, because it opens the fixture's pty path.
    if (relay) {
        m_relay = std::make_unique<PacedRelay>(9600);
        if (!m_relay->start(m_fixture.ptyPath())) {
            m_error = m_relay->errorString();
            return false;
        }
        // The tool's COM1 is now the relay's end of the line.
        SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Ports"),
                                   QStringLiteral("COM1"), m_relay->toolPath());
    }
    Properties().cboSpeed->setCurrentText(QString::number(wireSpeed()));
    return true;
}

double UnitOnLine::wireSeconds() {
    return WireSeconds(WireBytes(m_fixture.simulator()), wireSpeed());
}
