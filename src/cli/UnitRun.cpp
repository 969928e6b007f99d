/*
 * Runs each unit of a list as a child process of the same program, at most plan.jobs at once, and
 * turns the outcomes into result words, lines, a summary and an exit code. The Scheduler fills
 * free slots in list order and passes over units whose device is busy. Each child gets its
 * password, values, facts path and batch id through its environment. When a child ends, its
 * outcome takes the exit code, reason, standard output, facts and duration, the ended callback
 * hears of it, and the next fill starts more. After the loop, units never started are reported
 * too.
 */
#include "UnitRun.h"

#include "CommandInputs.h"
#include "Interrupt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// What the unit's run said on standard error: its messages, without the
// pointer to the usage every usage error ends with.
QString messages(const QByteArray& text) {
    // Example: "quellmar-cli: bad port\nquellmar-cli: --help shows the usage." gives "bad port";
    // 14 is the length of the "quellmar-cli: " prefix.
    QStringList lines;
    for (const QByteArray& line : text.split('\n')) {
        QString message = QString::fromUtf8(line).trimmed();
        if (message.startsWith(QLatin1String("quellmar-cli: ")))
            message.remove(0, 14);
        if (!message.isEmpty() && !message.endsWith(QLatin1String("--help shows the usage.")))
            lines << message;
    }
    return lines.join(QLatin1String(" / "));
}

// Exits caused by a signal; their reason becomes "interrompido" instead of the child's standard
// error.
bool interruptedExit(int code) {
    return code == static_cast<int>(ExitCode::Interrupted) ||
           code == static_cast<int>(ExitCode::HungUp) ||
           code == static_cast<int>(ExitCode::Terminated);
}

// Read and report name the file with --out=; write, diff and firmware take it as the last
// argument. The other commands get none, and so does an empty file.
QStringList fileArguments(CliCommand command, const QString& file) {
    if (file.isEmpty())
        return {};
    switch (command) {
    case CliCommand::Read:
    case CliCommand::Report:
        return {QStringLiteral("--out=") + file};
    case CliCommand::Write:
    case CliCommand::Diff:
    case CliCommand::Firmware:
        // After "--", a file named like an option is still a file.
        return {QStringLiteral("--"), file};
    case CliCommand::Version:
    case CliCommand::Status:
    case CliCommand::Signal:
    case CliCommand::Check:
        break;
    }
    return {};
}

// The running children and the queue they are fed from.
class Scheduler {
public:
    Scheduler(QList<UnitOutcome>& outcomes, const UnitRunPlan& plan,
              const std::function<void(const UnitOutcome&)>& ended)
        : m_outcomes(outcomes), m_plan(plan), m_ended(ended) {}

    // The loop runs only if fill started a child. After it, every unit that is neither skipped nor
    // started is still passed to ended, which happens, for example, after a stop.
    void run(Interrupt* interrupt) {
        if (interrupt)
            QObject::connect(interrupt, &Interrupt::interrupted, &m_loop,
                             [this, interrupt] { stop(interrupt->signalNumber()); });
        fill();
        if (m_running > 0)
            m_loop.exec();
        for (UnitOutcome& outcome : m_outcomes)
            if (!outcome.skipped && !outcome.start.isValid())
                m_ended(outcome);
    }

private:
    // Starts units in the list's order while jobs are free, passing over a
    // unit whose device another unit is using.
    void fill() {
        // A unit whose device is busy is passed over, not waited for; a later fill picks it up
        // once finish frees the device.
        for (qsizetype i = 0; i < m_outcomes.size() && !m_stopped && m_running < m_plan.jobs; ++i) {
            const UnitOutcome& outcome = m_outcomes.at(i);
            if (outcome.skipped || outcome.start.isValid())
                continue;
            const QString& device = outcome.unit.device;
            if (!device.isEmpty() && m_devicesInUse.contains(device))
                continue;
            start(i);
        }
        // Quits the loop when nothing runs, either at once or when the last child's finish finds
        // nothing left to start.
        if (m_running == 0)
            m_loop.quit();
    }

    void start(qsizetype index) {
        UnitOutcome& outcome = m_outcomes[index];
        // Parented to the loop, so a child not yet deleted goes with the Scheduler.
        auto* child = new QProcess(&m_loop);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password reaches the child through its environment, not its arguments.
        environment.insert(QStringLiteral("QUELLMAR_PASSWORD"), outcome.unit.password);
        environment.insert(QLatin1String(kValuesVariable),
                           QString::fromUtf8(ValuesText(outcome.unit.values)));
        environment.insert(QLatin1String(kFactsVariable), factsPath(index));
        environment.insert(QLatin1String(kBatchVariable), m_plan.batch);
        child->setProcessEnvironment(environment);
        // A unit's run never outlives the batch, even one killed outright.
        const pid_t batch = ::getpid();
        // Runs in the child before the program starts: the parent-death signal ends the child if
        // the batch dies, and the getppid check covers a batch that died before prctl took effect.
        child->setChildProcessModifier([batch] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != batch) // the batch died before the line above
                ::_exit(static_cast<int>(ExitCode::Terminated));
        });
        // A crash is not a normal exit and is counted as ExitCode::Unit, whatever code Qt reports.
        QObject::connect(child, &QProcess::finished, &m_loop, [this, child, index](int code) {
            if (child->exitStatus() != QProcess::NormalExit)
                code = static_cast<int>(ExitCode::Unit);
            // Stopped by a signal: what it was doing then is no failure of the unit.
            finish(index, child, code,
                   interruptedExit(code) ? QStringLiteral("interrompido")
                                         : messages(child->readAllStandardError()));
        });
        // Only a failed start is handled here, with exit 3 and Qt's error text as the reason.
        QObject::connect(child, &QProcess::errorOccurred, &m_loop,
                         [this, child, index](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart)
                                 finish(index, child, 3, child->errorString());
                         });
        // Setting start marks the outcome as started, so fill never picks it again and run's
        // closing pass skips it.
        outcome.start = QDateTime::currentDateTime();
        m_clocks[index].start();
        if (!outcome.unit.device.isEmpty())
            m_devicesInUse << outcome.unit.device;
        ++m_running;
        m_children << child;
        // The file arguments come last, so a "--" among them ends the options.
        child->start(m_plan.program, m_plan.common + outcome.unit.lineArguments() +
                                         QStringList{QStringLiteral("--quiet")} +
                                         fileArguments(m_plan.command, outcome.unit.file));
    }

    void finish(qsizetype index, QProcess* child, int code, const QString& reason) {
        UnitOutcome& outcome = m_outcomes[index];
        outcome.exitCode = code;
        outcome.reason = reason;
        outcome.output = child->readAllStandardOutput();
        outcome.facts = ReadFacts(factsPath(index));
        outcome.seconds = static_cast<double>(m_clocks[index].elapsed()) / 1000.0;
        // Freeing the device lets fill start the next unit that waits on it; an empty device name
        // was never added.
        m_devicesInUse.remove(outcome.unit.device);
        child->deleteLater();
        --m_running;
        // ended hears of this unit before fill starts the next ones.
        m_ended(outcome);
        fill();
    }

    // Where the unit's run hands its facts over: a folder of the batch's own (0700).
    QString factsPath(qsizetype index) const {
        // The list position gives each unit its own file in the batch's temporary folder.
        return m_facts.filePath(QStringLiteral("unit-%1.json").arg(index));
    }

    // Ctrl-C: no unit more is started; the running ones get the same signal
    // and end their steps.
    void stop(int signal) {
        // m_stopped keeps fill from starting any more units; a child already deleted leaves a null
        // QPointer and is passed over.
        m_stopped = true;
        for (QProcess* child : std::as_const(m_children))
            if (child && child->state() != QProcess::NotRunning)
                ::kill(static_cast<pid_t>(child->processId()), signal);
    }

    QList<UnitOutcome>& m_outcomes;
    const UnitRunPlan& m_plan;
    const std::function<void(const UnitOutcome&)>& m_ended;
    int m_running = 0;
    bool m_stopped = false;
    QSet<QString> m_devicesInUse;
    QHash<qsizetype, QElapsedTimer> m_clocks;
    QList<QPointer<QProcess>> m_children;
    QTemporaryDir m_facts;
    QEventLoop m_loop;
};

} // namespace

void RunUnits(QList<UnitOutcome>& outcomes, const UnitRunPlan& plan, Interrupt* interrupt,
              const std::function<void(const UnitOutcome&)>& ended) {
    Scheduler(outcomes, plan, ended).run(interrupt);
}

// Skipped gives "já feito", -1 gives "não executado", 0 "ok", 1 "diferenças", and any other code
// "falhou".
QString UnitResult(const UnitOutcome& outcome) {
    if (outcome.skipped)
        return QStringLiteral("já feito");
    switch (outcome.exitCode) {
    case -1:
        return QStringLiteral("não executado");
    case 0:
        return QStringLiteral("ok");
    case 1:
        return QStringLiteral("diferenças");
    default:
        break;
    }
    return QStringLiteral("falhou");
}

// Any code other than Done or Differences returns Unit at once; otherwise a single Differences is
// enough. Example: codes 0,1,0 give Differences, while 1,-1 give Unit, since a unit not run counts
// as a failure.
int UnitListExitCode(const QList<UnitOutcome>& outcomes) {
    int code = static_cast<int>(ExitCode::Done);
    for (const UnitOutcome& outcome : outcomes) {
        if (outcome.skipped || outcome.exitCode == static_cast<int>(ExitCode::Done))
            continue;
        if (outcome.exitCode != static_cast<int>(ExitCode::Differences))
            return static_cast<int>(ExitCode::Unit);
        code = static_cast<int>(ExitCode::Differences);
    }
    return code;
}

QString UnitLine(const UnitOutcome& outcome) {
    const UnitEntry& unit = outcome.unit;
    QString result = UnitResult(outcome);
    if (!outcome.facts.answeredAs.isEmpty())
        result += QStringLiteral(" (respondeu como id %1)").arg(outcome.facts.answeredAs);
    // Codes above 1 add the code and reason, e.g. "linha 3 id 12 host:port falhou (4): bad port";
    // a unit not run (-1) shows neither.
    if (outcome.exitCode > 1) {
        result += QStringLiteral(" (%1)").arg(outcome.exitCode);
        if (!outcome.reason.isEmpty())
            result += QStringLiteral(": ") + outcome.reason;
    }
    return QStringLiteral("linha %1 id %2 %3 %4")
        .arg(unit.line)
        .arg(unit.id, unit.address(), result);
}

// Counts units in the same classes as UnitResult.
QString UnitSummary(const QList<UnitOutcome>& outcomes) {
    int done = 0;
    int differ = 0;
    int failed = 0;
    int skipped = 0;
    int notRun = 0;
    for (const UnitOutcome& outcome : outcomes) {
        if (outcome.skipped)
            ++skipped;
        else if (outcome.exitCode == -1)
            ++notRun;
        else if (outcome.exitCode == 0)
            ++done;
        else if (outcome.exitCode == 1)
            ++differ;
        else
            ++failed;
    }
    QString text = QStringLiteral("%1 unidades: %2 ok, %3 falharam")
                       .arg(outcomes.size())
                       .arg(done)
                       .arg(failed);
    // Differences, skipped and not-run counts appear only when they are nonzero; ok and failed
    // counts always appear.
    if (differ > 0)
        text += QStringLiteral(", %1 com diferenças").arg(differ);
    if (skipped > 0)
        text += QStringLiteral(", %1 já feitas").arg(skipped);
    if (notRun > 0)
        text += QStringLiteral(", %1 não executadas").arg(notRun);
    return text;
}
