/*
 * Serves the history subcommand, which reads the unit history and never touches a unit. run parses
 * the options and checks which words and options go together. It opens the history only when the
 * file already exists. It then does one of four things: lists the units, lists one unit's events,
 * prints or saves the parameter set an event kept, or compares two kept sets. Any error, at any
 * depth, is thrown as Invalid. RunHistoryCommand catches it and turns it into one line on standard
 * error and the usage exit code.
 */
#include "HistoryCommand.h"

#include "CliOptions.h"
#include "ParameterPrint.h"
#include "config/ConfigFile.h"
#include "history/UnitHistory.h"
#include "platform/InputFile.h"
#include "platform/SaveFile.h"
#include "unit/ParameterDiff.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// The one error type of this command; only RunHistoryCommand catches it, so every throw ends the
// command with ExitCode::Usage.
struct Invalid {
    QString message;
};

// Adds the line end and flushes at once, so each line is out before the next print, whichever of
// stdout or stderr it goes to.
void print(std::FILE* stream, const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

// Always converted to UTC first, so the text does not depend on the local zone of the machine
// reading the history.
QString timeText(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// The keys of one event as --json prints it; the time is ISO 8601 in UTC with milliseconds, finer
// than the seconds of timeText.
QJsonObject eventJson(const HistoryEvent& e) {
    return {{QStringLiteral("event"), e.id},
            {QStringLiteral("time"), e.at.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("operator"), e.operatorName},
            {QStringLiteral("machine"), e.machine},
            {QStringLiteral("tool"), e.tool},
            {QStringLiteral("address"), e.address},
            {QStringLiteral("id"), e.unitId},
            {QStringLiteral("command"), e.command},
            {QStringLiteral("result"), e.result},
            {QStringLiteral("exit"), e.exitCode},
            {QStringLiteral("reason"), e.reason},
            {QStringLiteral("firmware"), e.firmware},
            {QStringLiteral("firmwareAfter"), e.firmwareAfter},
            {QStringLiteral("batch"), e.batch},
            {QStringLiteral("parameters"), e.parametersDigest},
            {QStringLiteral("image"), e.imageDigest},
            {QStringLiteral("counters"), e.counters},
            {QStringLiteral("pendingId"), e.pendingId},
            {QStringLiteral("modem"), e.modem},
            {QStringLiteral("oneAtATime"), e.oneAtATime}};
}

QString jsonLine(const QJsonObject& object) {
    // Compact output has no line breaks, so a JSON listing is one object per line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "9f1c… 2026-12-14 10:02:11 UTC tcp 10.0.0.5:4001 write ok firmware 2.3.1.0 (ana em bancada-3)"
QString eventLine(const HistoryEvent& e) {
    QString text =
        QStringLiteral("%1 %2 %3 %4 %5").arg(e.id, timeText(e.at), e.address, e.command, e.result);
    // The exit code is shown only for a result other than "ok", e.g. " (2)" after a failed write.
    if (e.result != QLatin1String("ok"))
        text += QStringLiteral(" (%1)").arg(e.exitCode);
    if (!e.reason.isEmpty())
        text += QStringLiteral(": ") + e.reason;
    if (!e.firmware.isEmpty())
        text += QStringLiteral(" firmware ") + e.firmware;
    if (!e.firmwareAfter.isEmpty())
        text += QStringLiteral(" -> ") + e.firmwareAfter;
    if (!e.pendingId.isEmpty())
        text += QStringLiteral(" novo id %1 pendente").arg(e.pendingId);
    if (!e.modem.isEmpty())
        text += QStringLiteral(" modem ") + e.modem.simplified();
    if (e.oneAtATime)
        text += QStringLiteral(" (lida um pedido por vez)");
    // Operator and machine always close the line, after every optional part.
    return text + QStringLiteral(" (%1 em %2)").arg(e.operatorName, e.machine);
}

// One line per unit the history holds, with its last event and firmware; an unknown firmware
// prints "-" as text but an empty string in JSON.
void listUnits(UnitHistory& history, bool json) {
    for (const HistoryUnit& unit : history.units()) {
        if (json) {
            print(stdout, jsonLine({{QStringLiteral("id"), unit.unitId},
                                    {QStringLiteral("address"), unit.address},
                                    {QStringLiteral("last"), eventJson(unit.last)},
                                    {QStringLiteral("firmware"), unit.firmware}}));
            continue;
        }
        print(stdout, QStringLiteral("id %1: %2; último: %3 %4 %5; firmware %6")
                          .arg(unit.unitId, unit.address, timeText(unit.last.at), unit.last.command,
                               unit.last.result,
                               unit.firmware.isEmpty() ? QStringLiteral("-") : unit.firmware));
    }
}

void listEvents(UnitHistory& history, const QString& unitId, bool json) {
    // When events returns nothing for unitId, nothing is printed and run still returns Done.
    for (const HistoryEvent& e : history.events(unitId))
        print(stdout, json ? jsonLine(eventJson(e)) : eventLine(e));
}

// An event that kept a parameter set.
HistoryEvent keptEvent(UnitHistory& history, const QString& id) {
    // Both checks throw, so show and diff never get an event without a kept parameter set.
    const std::optional<HistoryEvent> e = history.event(id);
    if (!e)
        throw Invalid{QStringLiteral("o histórico não tem o evento %1").arg(id)};
    if (e->parameterSet.isEmpty())
        throw Invalid{
            QStringLiteral("o evento %1 (%2) não guardou parâmetros").arg(id, e->command)};
    return *e;
}

// The set an event kept, read back as a configuration file.
StoredParameters keptSet(UnitHistory& history, const QString& id) {
    StoredParameters s;
    const HistoryEvent e = keptEvent(history, id);
    // The kept bytes are parsed as a configuration file; "evento <id>" names the source in any
    // fault, which is rethrown as Invalid.
    if (const auto fault = ConfigBytesFault(QStringLiteral("evento ") + id, e.parameterSet, s))
        throw Invalid{*fault};
    return s;
}

int show(UnitHistory& history, const QString& id, const QString& out) {
    // Without --out, the set is printed through ParametersText, which masks secret keys; with
    // --out, the event's raw bytes are saved unchanged.
    if (out.isEmpty()) {
        print(stdout, ParametersText(keptSet(history, id).unit, false));
        return static_cast<int>(ExitCode::Done);
    }
    // The whole set, secrets included, as write takes it: owner-only.
    if (const auto fault = OutputFileFault(out))
        throw Invalid{QStringLiteral("--out: ") + *fault};
    if (const auto fault = SaveWholeFile(out, keptEvent(history, id).parameterSet, true))
        throw Invalid{QStringLiteral("%1: não foi possível gravar: %2").arg(out, *fault)};
    return static_cast<int>(ExitCode::Done);
}

// Both sets are read before anything is printed, so an unknown or empty event fails with no
// partial output. Every compared field gets a line, the first event's value before the second's,
// e.g. "* APN: a.net | b.net".
int diff(UnitHistory& history, const QString& first, const QString& second) {
    const StoredParameters a = keptSet(history, first);
    const StoredParameters b = keptSet(history, second);
    const QList<ParameterField>& fields = ComparedFields();
    // Every field ComparedFields lists is compared; none is left out.
    const QSet<ParameterField> all(fields.begin(), fields.end());
    bool differs = false;
    for (const FieldComparison& row : CompareParameters(a.unit, b.unit, all)) {
        // The loop never stops early: every row is printed, and a single differing row is enough
        // to make the exit code Differences.
        differs = differs || row.differs;
        print(stdout, QStringLiteral("%1 %2: %3 | %4")
                          .arg(row.differs ? QLatin1Char('*') : QLatin1Char(' '))
                          .arg(row.caption, row.mine, row.theirs));
    }
    return static_cast<int>(differs ? ExitCode::Differences : ExitCode::Done);
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("history"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("unit"), QString(), QStringLiteral("ID")},
                       {QStringLiteral("out"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("json"), QString()}});
    if (!parser.parse(arguments))
        throw Invalid{parser.errorText()};
    QStringList words = parser.positionalArguments();
    // The first positional word is the subcommand itself, as IsHistoryCommand checks; removing it
    // leaves the verb at index 0.
    words.removeFirst(); // "history"
    const bool json = parser.isSet(QStringLiteral("json"));
    const QString unit = parser.value(QStringLiteral("unit"));
    const QString out = parser.value(QStringLiteral("out"));
    const QString verb = words.value(0);
    // Three shapes are accepted: no words (listing), "show EVENT", or "diff EVENT EVENT"; any
    // other count is refused.
    const bool listing = words.isEmpty();
    if (!listing && !((verb == QLatin1String("show") && words.size() == 2) ||
                      (verb == QLatin1String("diff") && words.size() == 3)))
        throw Invalid{QStringLiteral("history takes no words, show EVENT or diff EVENT EVENT")};
    if (!out.isEmpty() && verb != QLatin1String("show"))
        throw Invalid{QStringLiteral("--out goes with history show")};
    // show and diff print only text, and only listing can be narrowed to one unit.
    if ((json || !unit.isEmpty()) && !listing)
        throw Invalid{QStringLiteral("--json and --unit go with history alone")};
    QString path = parser.value(QStringLiteral("history"));
    // With no --history, the default path is used.
    if (path.isEmpty())
        path = DefaultHistoryPath();
    // Reading makes no history: a mistyped name is said, not created.
    if (!QFileInfo::exists(path))
        throw Invalid{
            QStringLiteral("%1: o histórico não existe (nenhum comando gravou nele)").arg(path)};
    QString fault;
    const std::unique_ptr<UnitHistory> history = OpenUnitHistory(path, fault);
    // On failure, OpenUnitHistory gives null and fills fault.
    if (!history)
        throw Invalid{fault};
    if (verb == QLatin1String("show"))
        return show(*history, words.at(1), out);
    if (verb == QLatin1String("diff"))
        return diff(*history, words.at(1), words.at(2));
    // --unit switches the listing from one line per unit to the events of that unit.
    if (unit.isEmpty())
        listUnits(*history, json);
    else
        listEvents(*history, unit, json);
    return static_cast<int>(ExitCode::Done);
}

} // namespace

bool IsHistoryCommand(const QStringList& arguments) {
    // Index 0 is the program; value() gives an empty string for a short list, so a bare program
    // name is simply not this command.
    return arguments.value(1) == QLatin1String("history");
}

int RunHistoryCommand(const QStringList& arguments) {
    // Only Invalid is caught here; any other exception passes up to the caller.
    try {
        return run(arguments);
    } catch (const Invalid& invalid) {
        print(stderr, QStringLiteral("quellmar-cli: history: ") + invalid.message);
        return static_cast<int>(ExitCode::Usage);
    }
}
