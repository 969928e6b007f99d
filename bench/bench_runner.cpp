// The command queue runner against the unit simulator: a job of 200
// acknowledged memory writes over loopback TCP and over a pty, paced by
// events and by timer ticks (the older pacing).  Prints the seconds each
// takes.
#include "connection/ConnectionSettings.h"
#include "link/Frame.h"
#include "runner/CommandJob.h"
#include "runner/frmProgressBar.h"
#include "support/SimulatorFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kSteps = 200;

double RunJob(const QString& transport, Pacing pacing) {
    SimulatorFixture unit;
    if (!unit.start(transport)) {
        std::printf("%s: %s\n", qPrintable(transport), qPrintable(unit.errorString()));
        return -1;
    }
    ForcePacing(pacing);
    QList<CommandStep> steps;
    for (int i = 0; i < kSteps; ++i) {
        const int address = 0x800 + 48 * i;
        QByteArray payload;
        payload.append(char(address & 0xFF))
            .append(char(address >> 8))
            .append(char(48))
            .append('\0');
        payload.append(QByteArray(48, char(i)));
        steps.append(AcknowledgedStep(1, 3, payload, QStringLiteral("Enviando firmware...")));
    }
    QElapsedTimer clock;
    clock.start();
    const bool ok = RunCommandJob(steps, true);
    const double seconds = clock.elapsed() / 1000.0;
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    std::printf("%d memory writes of 48 bytes, seconds (-1: the job failed)\n", kSteps);
    std::printf("%-6s %10s %10s\n", "line", "ticks", "events");
    for (const QString transport : {"tcp", "pty"}) {
        const double ticks = RunJob(transport, Pacing::Ticks);
        const double events = RunJob(transport, Pacing::Events);
        std::printf("%-6s %10.2f %10.2f\n", qPrintable(transport), ticks, events);
    }
    return 0;
}
