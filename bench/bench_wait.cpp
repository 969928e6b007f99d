// The processor time Quellmar spends while one step waits for a unit that
// stays silent (simulator fault "silent"): a one-step job with reply wait 1
// and no retry, over loopback TCP and a pty, event-paced and tick-paced; the
// process's CPU time (user and system) over the job against its wall time.
#include "connection/ConnectionSettings.h"
#include "connection/frmProperties.h"
#include "runner/CommandJob.h"
#include "support/BenchSupport.h"
#include "support/UnitOnLine.h"
#include "support/WindowJobs.h"

#include <QApplication>
#include <QLineEdit>

namespace {

struct Run {
    double wall = -1;
    double cpu = -1;
    bool failed = false; // the step must fail: nobody answers it
};

Run waitForSilence(const QString& line, Pacing pacing) {
    UnitOnLine unit;
    if (!unit.start(line)) {
        Say("cannot start the line: " + unit.errorString());
        return {};
    }
    unit.fixture().faults().silent = true;
    Properties().txtWait->setText(QStringLiteral("1"));
    Properties().txtRetry->setText(QStringLiteral("0"));
    ForcePacing(pacing);
    const QList<CommandStep> job{
        AcknowledgedStep(1, 64, QByteArray(1, '\0'), QStringLiteral("Bench"))};
    Run run;
    const double cpuBefore = CpuSeconds();
    bool ok = true;
    WindowJobs window;
    run.wall = WallSeconds([&] { ok = window.run(job); });
    run.cpu = CpuSeconds() - cpuBefore;
    run.failed = !ok;
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    UsePrivateEnvironment();
    QApplication app(argc, argv);
    Say(QStringLiteral("one step waiting for a silent unit: reply wait 1, no retry; process CPU "
                       "time (user + system) over the whole job"));
    {
        UnitOnLine unit; // untimed: the first job pays for loading the runner window
        if (unit.start("tcp"))
            WindowJobs().run({AcknowledgedStep(1, 64, QByteArray(1, '\0'), QString())});
    }
    Table table({"line", "events wall s", "events CPU s", "events CPU", "ticks wall s",
                 "ticks CPU s", "ticks CPU", "result"});
    for (const QString line : {"tcp", "pty"}) {
        QStringList row{line};
        bool ok = true;
        for (const Pacing pacing : kPacings) {
            const Run run = waitForSilence(line, pacing);
            row << Seconds(run.wall) << Seconds(run.cpu) << Percent(100 * run.cpu / run.wall);
            ok = ok && run.failed;
        }
        table.add(row << (ok ? "ok" : "FAILED"));
    }
    table.print();
    Say(QStringLiteral("goal, event-paced: near 0 % CPU"));
    return 0;
}
