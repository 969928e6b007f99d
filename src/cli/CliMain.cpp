#include "CliMain.h"

#include "CliCommands.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "UnitList.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The words every unit's run repeats: the command and the options that are not the unit's own.
QStringList commonWords(const QStringList& arguments) {
    static const QStringList perUnit = {QStringLiteral("--units"), QStringLiteral("--jobs")};
    QStringList words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        const QString name = word.section(QLatin1Char('='), 0, 0);
        if (perUnit.contains(name)) {
            if (!word.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        words << word;
    }
    return words;
}

int runUnitList(const CliOptions& o, const QStringList& arguments, Interrupt& interrupt) {
    QString error;
    const QList<UnitEntry> units = ReadUnitList(o.units, error);
    if (units.isEmpty()) {
        print(stderr, QStringLiteral("quellmar-cli: %1\n").arg(error));
        return static_cast<int>(ExitCode::Usage);
    }
    const QList<UnitOutcome> outcomes = RunUnits(
        units, QCoreApplication::applicationFilePath(), {}, commonWords(arguments),
        o.command == CliCommand::Read || o.command == CliCommand::Report, o.jobs, &interrupt);
    for (const UnitOutcome& outcome : outcomes) {
        print(stdout, UnitLine(outcome) + QLatin1Char('\n'));
        print(stdout, QString::fromUtf8(outcome.output));
    }
    if (interrupt.raised())
        return static_cast<int>(InterruptedExit(interrupt));
    return UnitListExitCode(outcomes);
}

} // namespace

int RunQuellmarCli(QCoreApplication& app) {
    const QStringList arguments = app.arguments();
    const CliParse parse = ParseCliArguments(arguments);
    if (parse.help) {
        print(stdout, CliUsage());
        return static_cast<int>(ExitCode::Done);
    }
    if (!parse.options) {
        print(stderr, QStringLiteral("quellmar-cli: %1\nquellmar-cli --help shows the usage.\n")
                          .arg(parse.error));
        return static_cast<int>(ExitCode::Usage);
    }
    Interrupt interrupt;
    if (!parse.options->units.isEmpty())
        return runUnitList(*parse.options, arguments, interrupt);
    return static_cast<int>(RunCliCommand(*parse.options, interrupt));
}
