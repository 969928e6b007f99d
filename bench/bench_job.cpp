// A job of 200 acknowledged steps run by the command runner against the unit
// simulator over loopback TCP and over a pty, event-paced and tick-paced, each
// beside the time its bytes take on a 115200 bit/s line.
//
// Options: --steps N (200), --no-ticks (leave the tick-paced column out).
#include "connection/ConnectionSettings.h"
#include "runner/CommandJob.h"
#include "support/BenchSupport.h"
#include "support/UnitOnLine.h"
#include "support/WindowJobs.h"

#include <QApplication>

namespace {

constexpr std::uint8_t kResetWatchdog = 64; // acknowledged without changing the unit

struct Run {
    double seconds = -1;
    double wireSeconds = -1;
    bool ok = false;
};

Run runJob(const QString& line, Pacing pacing, int steps) {
    UnitOnLine unit;
    if (!unit.start(line)) {
        Say("cannot start the simulator: " + unit.errorString());
        return {};
    }
    ForcePacing(pacing);
    QList<CommandStep> job;
    for (int i = 0; i < steps; ++i)
        job.append(
            AcknowledgedStep(1, kResetWatchdog, QByteArray(1, '\0'), QStringLiteral("Bench")));
    Run run;
    WindowJobs window;
    run.seconds = WallSeconds([&] { run.ok = window.run(job); });
    run.ok = run.ok && unit.simulator().receivedCount(kResetWatchdog) == steps;
    run.wireSeconds = unit.wireSeconds();
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    UsePrivateEnvironment();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int steps = IntOption(args, "--steps", 200);
    const bool ticks = !HasOption(args, "--no-ticks");

    Say(QStringLiteral("command job: %1 acknowledged steps (command 64), reply wait 0.1, "
                       "retries 2; wire time at 115200 bit/s nominal%2")
            .arg(steps)
            .arg(ticks ? QString() : QStringLiteral("; tick-paced column not run")));
    runJob("tcp", Pacing::Events, 1); // untimed: the first run pays for loading the windows
    Table table({"transport", "events s", "ticks s", "events ms/step", "ticks ms/step", "wire s",
                 "events/wire", "ticks/wire", "result"});
    for (const QString transport : {"tcp", "pty"}) {
        const Run events = runJob(transport, Pacing::Events, steps);
        const Run tick = ticks ? runJob(transport, Pacing::Ticks, steps) : Run{};
        const auto perStep = [steps](const Run& r) {
            return r.seconds < 0 ? QStringLiteral("-")
                                 : QString::number(r.seconds * 1000 / steps, 'f', 1);
        };
        const auto ratio = [](const Run& r) {
            return r.seconds < 0 ? -1 : r.seconds / r.wireSeconds;
        };
        const bool ok = events.ok && (!ticks || tick.ok);
        table.add({transport, Seconds(events.seconds), Seconds(tick.seconds), perStep(events),
                   perStep(tick), Seconds(events.wireSeconds), Ratio(ratio(events)),
                   Ratio(ratio(tick)), ok ? "ok" : "FAILED"});
    }
    table.print();
    return 0;
}
