#include "CliMain.h"

#include "BatchWatch.h"
#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandInputs.h"
#include "HistoryCommand.h"
#include "Interrupt.h"
#include "UnitList.h"
#include "UnitRecord.h"
#include "UnitRun.h"
#include "platform/InputFile.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The words every unit's run repeats: the command and the options that are not the list's.
QStringList commonWords(const QStringList& arguments) {
    static const QStringList listOnly = {QStringLiteral("--units"), QStringLiteral("--jobs"),
                                         QStringLiteral("--results"), QStringLiteral("--skip-done"),
                                         QStringLiteral("--failed-list")};
    QStringList words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        const QString name = word.section(QLatin1Char('='), 0, 0);
        if (listOnly.contains(name)) {
            if (!word.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        words << word;
    }
    return words;
}

// The units, each marked skipped when the --skip-done record shows it done.
std::optional<QList<UnitOutcome>> plannedUnits(const CliOptions& o, QString& error) {
    QString note;
    const std::optional<QList<UnitEntry>> units = ReadUnitList(o.units, error, &note);
    if (!units)
        return std::nullopt;
    if (!note.isEmpty())
        print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(note));
    if (const QStringList faults = UnitListFaults(*units, o); !faults.isEmpty()) {
        error = faults.join(QLatin1Char('\n'));
        return std::nullopt;
    }
    for (const QString& note : UnitListNotes(*units, o))
        print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(note));
    QSet<QString> done;
    if (!o.skipDone.isEmpty())
        if (const auto fault = DoneUnits(o.skipDone, done)) {
            error = *fault;
            return std::nullopt;
        }
    const QString command = CliCommandName(o.command);
    QList<UnitOutcome> outcomes;
    for (const UnitEntry& unit : *units) {
        UnitOutcome outcome;
        outcome.unit = unit;
        outcome.skipped = done.contains(DoneKey(unit.address(), unit.id, command));
        outcomes << outcome;
    }
    return outcomes;
}

// The rows to run again: every unit that did not end well (a failure, or
// not run at all); differences found by diff are an answer, not a failure.
// The list holds the passwords: owner-only.
std::optional<QString> saveFailedList(const QString& path, const QList<UnitOutcome>& outcomes) {
    QList<UnitEntry> failed;
    for (const UnitOutcome& outcome : outcomes)
        if (!outcome.skipped && outcome.exitCode != static_cast<int>(ExitCode::Done) &&
            outcome.exitCode != static_cast<int>(ExitCode::Differences))
            failed << outcome.unit;
    return SaveWholeFile(path, UnitListText(failed), true);
}

// Every row is checked before any unit is reached; each unit's line and
// record are written the moment it ends.
int runUnitList(const CliOptions& o, const QStringList& arguments, Interrupt& interrupt) {
    QString error;
    std::optional<QList<UnitOutcome>> outcomes = plannedUnits(o, error);
    if (!outcomes) {
        print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(error));
        return static_cast<int>(ExitCode::Usage);
    }
    if (o.checkOnly) {
        print(stdout, QStringLiteral("%1 unidades: a lista passou.\n").arg(outcomes->size()));
        return static_cast<int>(ExitCode::Done);
    }
    if (!o.failedList.isEmpty())
        if (const auto fault = OutputFileFault(o.failedList)) {
            print(stderr, QStringLiteral("quellmar-cli: --failed-list: %1\n").arg(*fault));
            return static_cast<int>(ExitCode::Usage);
        }
    const BatchFacts batch = BatchFacts::Now(o.operatorName);
    UnitRecord record;
    if (!o.results.isEmpty())
        if (const auto fault = record.open(o.results, batch)) {
            print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(*fault));
            return static_cast<int>(ExitCode::Usage);
        }
    for (const UnitOutcome& outcome : std::as_const(*outcomes))
        if (outcome.skipped)
            print(stdout, UnitLine(outcome) + QLatin1Char('\n'));
    const QString command = CliCommandName(o.command);
    bool recordFailed = false;
    const UnitRunPlan plan{QCoreApplication::applicationFilePath(), commonWords(arguments),
                           o.command, o.jobs, batch.batch};
    std::optional<BatchWatch> watch;
    if (!o.quiet)
        watch.emplace(*outcomes, o.jobs, stderr);
    RunUnits(*outcomes, plan, &interrupt, [&](const UnitOutcome& outcome) {
        if (watch)
            watch->clear();
        print(stdout, UnitLine(outcome) + QLatin1Char('\n') + QString::fromUtf8(outcome.output));
        if (o.results.isEmpty() || recordFailed)
            return;
        if (const auto fault = record.append(outcome, command)) {
            recordFailed = true;
            print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(*fault));
        }
    });
    watch.reset();
    print(stdout, UnitSummary(*outcomes) + QLatin1Char('\n'));
    if (!o.failedList.isEmpty())
        if (const auto fault = saveFailedList(o.failedList, *outcomes)) {
            print(
                stderr,
                QStringLiteral("quellmar-cli: --failed-list: %1: %2\n").arg(o.failedList, *fault));
            recordFailed = true;
        }
    if (interrupt.raised())
        return static_cast<int>(InterruptedExit(interrupt));
    return recordFailed ? static_cast<int>(ExitCode::Unit) : UnitListExitCode(*outcomes);
}

int RunCommandLine(QCoreApplication& app) {
    const QStringList arguments = app.arguments();
    if (IsHistoryCommand(arguments))
        return RunHistoryCommand(arguments);
    CliParse parse = ParseCliArguments(arguments);
    if (parse.help) {
        print(stdout, CliUsage());
        return static_cast<int>(ExitCode::Done);
    }
    if (parse.version) {
        print(stdout, CliVersionText() + QLatin1Char('\n'));
        return static_cast<int>(ExitCode::Done);
    }
    if (!parse.options) {
        print(stderr, QStringLiteral("quellmar-cli: %1\nquellmar-cli --help shows the usage.\n")
                          .arg(parse.error));
        return static_cast<int>(ExitCode::Usage);
    }
    Interrupt interrupt;
    CliOptions& o = *parse.options;
    int code = 0;
    if (!o.units.isEmpty()) {
        code = runUnitList(o, arguments, interrupt);
    } else {
        // A unit list's row hands its parameter values over in the environment.
        o.values = ValuesFromEnvironment();
        code = static_cast<int>(RunCliCommand(o, interrupt));
    }
    // A signal that ended a wait outside the event loop (a pipe being read)
    // ends the program as the signal's own.
    QCoreApplication::processEvents();
    return interrupt.raised() ? static_cast<int>(InterruptedExit(interrupt)) : code;
}

// A result printed to a full disk or a closed pipe is no result: the run
// says so and ends with its own code, whatever the command came to.
int OutputChecked(int code) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return code;
    const int error = errno;
    print(stderr,
          QStringLiteral("quellmar-cli: a saída padrão não pôde ser gravada%1\n")
              .arg(error ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))
                         : QString()));
    return static_cast<int>(ExitCode::Output);
}

} // namespace

int RunQuellmarCli(QCoreApplication& app) {
    return OutputChecked(RunCommandLine(app));
}
