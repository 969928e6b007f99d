/*
 * Turns the program's arguments into CliOptions with QCommandLineParser. The option table both
 * registers the options and writes the help, and the command table maps command words to
 * CliCommand and back. ParseCliArguments first handles parse errors, --help and a bare --version.
 * It then runs the checking steps in a fixed order, each reading what earlier steps set:
 * runOptions sets units first, overlapOptions needs the transport, and commandOptions needs the
 * command. Any step throws Invalid, whose message becomes CliParse.error, so one bad option stops
 * the whole parse.
 */
#include "CliOptions.h"

#include "buildinfo.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace {

// One option as registered with the parser and as listed in the usage text; name and valueName are
// read as Latin-1, help as UTF-8.
struct OptionRow {
    const char* name;
    const char* valueName; // nullptr: a switch
    const char* help;
};

// The declared size must match the row count, 33. The row order is the order of the option list in
// the help.
constexpr std::array<OptionRow, 33> kOptions = {{
    {"tcp", "HOST:PORT", "reach the unit through a TCP relay"},
    {"serial", "DEVICE", "reach the unit on a serial port"},
    {"baud", "N", "serial speed (default 9600)"},
    {"parity", "none|even|odd", "serial parity (default none)"},
    {"stop-bits", "1|2", "serial stop bits (default 1)"},
    {"modem", "DEVICE", "dial the unit through the modem on DEVICE"},
    {"phone", "NUMBER", "the number the modem dials"},
    {"id", "N", "the unit identifier (Id NORVA)"},
    {"password", "DIGITS", "the unit password"},
    {"password-file", "FILE", "read the unit password from the first line of FILE"},
    {"wait", "S", "reply wait in seconds (default 1)"},
    {"retries", "N", "retries per step (default 2)"},
    {"overlap", "N",
     "read: up to N requests in flight where the unit's replies name their parameter "
     "(default 16 on a TCP relay, one at a time on a serial line or modem)"},
    {"no-overlap", nullptr, "read: one request at a time"},
    {"yes", nullptr, "answer yes to every confirmation"},
    {"out", "FILE", "read: write the configuration file; report: write the page"},
    {"json", nullptr, "read: print the parameters as JSON"},
    {"verify", nullptr, "write: read the unit back and print the fields it did not keep"},
    {"start", "PERCENT", "firmware: start at this share of the image"},
    {"resume", nullptr,
     "firmware: go on from where the last transfer of the image to the unit on this line "
     "stopped (none: the whole image)"},
    {"same-version-ok", nullptr,
     "firmware: a unit that comes back with its version unchanged is no failure"},
    {"quiet", nullptr, "print no progress, only results and messages"},
    {"units", "FILE.csv", "run the command for every unit of the list"},
    {"jobs", "N", "with --units: units at a time (default 1)"},
    {"results", "FILE", "with --units: append one JSON record per unit as it ends"},
    {"skip-done", "FILE", "with --units: skip the units that record shows done"},
    {"failed-list", "FILE", "with --units: save the rows that did not end well as a list"},
    {"operator", "NAME",
     "who runs the command, for the record and the unit history (default: the login name)"},
    {"history", "FILE",
     "keep the unit history in FILE (default: QUELLMAR_HISTORY, else "
     "$XDG_DATA_HOME/Quellmar/history.sqlite)"},
    {"no-history", nullptr, "keep this run out of the unit history"},
    {"no-backup", nullptr, "write: no read of the unit into the history before writing"},
    {"version", nullptr, "print the program's version"},
    {"help", nullptr, "show this help"},
}};

// check has no row: command() handles it apart, and CliCommandName gives 'check' for any command
// not found here.
const std::array<std::pair<const char*, CliCommand>, 8> kCommands = {{
    {"version", CliCommand::Version},
    {"read", CliCommand::Read},
    {"write", CliCommand::Write},
    {"diff", CliCommand::Diff},
    {"firmware", CliCommand::Firmware},
    {"status", CliCommand::Status},
    {"signal", CliCommand::Signal},
    {"report", CliCommand::Report},
}};

// Thrown by the checking steps and caught only in ParseCliArguments.
struct Invalid {
    QString message;
};

// Parses an integer and checks an inclusive range, naming the option on failure. For example,
// --jobs 0 against 1..64 gives '--jobs: 0 is not a whole number from 1 to 64'. toInt also rejects
// fractional text such as '2.5'.
int wholeNumber(const QString& text, const char* option, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw Invalid{QStringLiteral("--%1: %2 is not a whole number from %3 to %4")
                          .arg(QLatin1String(option), text)
                          .arg(low)
                          .arg(high)};
    return value;
}

// The reply wait: a reply time-out (the wait × 50 ticks of 50 ms) of at
// least one tick, at most an hour's wait.
double seconds(const QString& text) {
    // 0.02 s × 50 is exactly one tick, the shortest time-out allowed; 3600 s is the hour.
    constexpr double kLeast = 0.02;
    constexpr double kMost = 3600;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN compares false both ways and would pass the range test, so isfinite is checked as well;
    // it also rejects infinities.
    if (!ok || !std::isfinite(value) || value < kLeast || value > kMost)
        throw Invalid{QStringLiteral("--wait: %1 is not a number of seconds from %2 to %3")
                          .arg(text)
                          .arg(kLeast)
                          .arg(kMost)};
    return value;
}

// Builds 'baud,parity letter,8,stop bits'. For example, --baud 19200 --parity Even gives
// '19200,e,8,1', and with none of the three options set the result is '9600,n,8,1'. Data bits are
// always 8.
QString lineSettings(const QCommandLineParser& parser) {
    const int baud = parser.isSet(QStringLiteral("baud"))
                         ? wholeNumber(parser.value(QStringLiteral("baud")), "baud", 50, 4000000)
                         : 9600;
    const QString parity = parser.value(QStringLiteral("parity")).toLower();
    // An unset --parity reads as empty and is accepted; it is written as 'n' below.
    static const QStringList parities = {QString(), QStringLiteral("none"), QStringLiteral("even"),
                                         QStringLiteral("odd")};
    if (!parities.contains(parity))
        throw Invalid{QStringLiteral("--parity: none, even or odd")};
    const QString stopBits = parser.value(QStringLiteral("stop-bits"));
    if (!stopBits.isEmpty() && stopBits != QLatin1String("1") && stopBits != QLatin1String("2"))
        throw Invalid{QStringLiteral("--stop-bits: 1 or 2")};
    return QStringLiteral("%1,%2,8,%3")
        .arg(baud)
        .arg(parity.isEmpty() ? QLatin1Char('n') : parity.at(0))
        .arg(stopBits.isEmpty() ? QStringLiteral("1") : stopBits);
}

// HOST:PORT, taken apart before any name is looked up: an IPv4 address or a
// host name, or an IPv6 address in brackets ([::1]:4001), and a port.
std::pair<QString, QString> relayAddress(const QString& target) {
    // The same message is thrown for every malformed form, so it shows the bracket rule whatever
    // went wrong.
    const Invalid usage{QStringLiteral("--tcp: %1 is not HOST:PORT (an IPv6 address goes in "
                                       "brackets: [::1]:4001)")
                            .arg(target)};
    // The last colon splits host from port. So an unbracketed '::1:4001' gives host '::1', which
    // fails the name pattern. No colon, or a colon first as in ':4001', is rejected.
    const qsizetype colon = target.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw usage;
    QString host = target.left(colon);
    if (host.startsWith(QLatin1Char('['))) {
        if (!host.endsWith(QLatin1Char(']')))
            throw usage;
        host = host.mid(1, host.size() - 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            throw usage;
    } else {
        // Names and IPv4 addresses share this character pattern; nothing is resolved here. The
        // port then goes through wholeNumber, so 'host:' or 'host:0' fails.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*$"));
        if (!name.match(host).hasMatch())
            throw usage;
    }
    return {host, QString::number(wholeNumber(target.mid(colon + 1), "tcp", 1, 65535))};
}

// Every option at most once: a second --id would silently win.
void onceEach(const QCommandLineParser& parser) {
    // optionNames lists an option once per occurrence, so any name counted twice was repeated.
    const QStringList given = parser.optionNames();
    for (const QString& name : given)
        if (given.count(name) > 1)
            throw Invalid{QStringLiteral("--%1 was given more than once").arg(name)};
}

// Exactly one way to the unit; --units gives each unit its own relay.
void transport(const QCommandLineParser& parser, CliOptions& o) {
    const bool tcp = parser.isSet(QStringLiteral("tcp"));
    const bool serial = parser.isSet(QStringLiteral("serial"));
    const bool modem = parser.isSet(QStringLiteral("modem"));
    const int ways = int(tcp) + int(serial) + int(modem);
    // With --units no transport option may be given; the transport is set to TCP, so
    // overlapOptions gives the relay default.
    if (!o.units.isEmpty()) {
        if (ways != 0)
            throw Invalid{QStringLiteral("--units takes each unit's relay from the list")};
        o.connection.transport = TransportKind::Tcp;
        return;
    }
    if (ways != 1)
        throw Invalid{QStringLiteral("give one of --tcp, --serial or --modem")};
    if (tcp) {
        const auto [host, port] = relayAddress(parser.value(QStringLiteral("tcp")));
        o.connection.transport = TransportKind::Tcp;
        o.connection.host = host;
        o.connection.hostPort = port;
        return;
    }
    // Serial and modem share the device field and the line settings; only the modem also needs a
    // phone number.
    o.connection.transport = serial ? TransportKind::Serial : TransportKind::Modem;
    o.serialDevice = parser.value(serial ? QStringLiteral("serial") : QStringLiteral("modem"));
    o.connection.lineSettings = lineSettings(parser);
    if (modem) {
        o.phone = parser.value(QStringLiteral("phone"));
        if (o.phone.isEmpty())
            throw Invalid{QStringLiteral("--modem needs --phone")};
    }
}

// 'check' first needs --units and sets checkOnly. Alone it becomes the Check command; followed by
// a command word, that command is parsed with checkOnly set.
void command(QStringList positional, CliOptions& o) {
    if (!positional.isEmpty() && positional.first() == QLatin1String("check")) {
        if (o.units.isEmpty())
            throw Invalid{QStringLiteral("check goes with --units")};
        o.checkOnly = true;
        positional.removeFirst();
        if (positional.isEmpty()) {
            o.command = CliCommand::Check;
            return;
        }
    }
    if (positional.isEmpty())
        throw Invalid{QStringLiteral("no command given")};
    const auto* found = std::find_if(kCommands.begin(), kCommands.end(), [&](const auto& row) {
        return positional.first() == QLatin1String(row.first);
    });
    if (found == kCommands.end())
        throw Invalid{QStringLiteral("unknown command %1").arg(positional.first())};
    o.command = found->second;
    // A list of units gives each unit's file in its own row.
    const bool needsFile =
        o.units.isEmpty() && (o.command == CliCommand::Write || o.command == CliCommand::Diff ||
                              o.command == CliCommand::Firmware);
    if (positional.size() != (needsFile ? 2 : 1))
        throw Invalid{needsFile ? QStringLiteral("%1 needs one file").arg(positional.first())
                                : QStringLiteral("%1 takes no file").arg(positional.first())};
    if (needsFile)
        o.file = positional.at(1);
}

// Checks each command-specific option against the command parsed just before; noBackup was already
// read in runOptions and is only checked here.
void commandOptions(const QCommandLineParser& parser, CliOptions& o) {
    o.out = parser.value(QStringLiteral("out"));
    o.json = parser.isSet(QStringLiteral("json"));
    if (o.json && o.command != CliCommand::Read)
        throw Invalid{QStringLiteral("--json goes with read")};
    if (!o.out.isEmpty() && o.command != CliCommand::Read && o.command != CliCommand::Report)
        throw Invalid{QStringLiteral("--out goes with read and report")};
    if (!o.out.isEmpty() && !o.units.isEmpty())
        throw Invalid{QStringLiteral("with --units, --out is each unit's file column")};
    if (parser.isSet(QStringLiteral("start"))) {
        if (o.command != CliCommand::Firmware)
            throw Invalid{QStringLiteral("--start goes with firmware")};
        o.startPercent = wholeNumber(parser.value(QStringLiteral("start")), "start", 0, 100);
    }
    o.verify = parser.isSet(QStringLiteral("verify"));
    if (o.verify && o.command != CliCommand::Write)
        throw Invalid{QStringLiteral("--verify goes with write")};
    o.resume = parser.isSet(QStringLiteral("resume"));
    if (o.resume && o.command != CliCommand::Firmware)
        throw Invalid{QStringLiteral("--resume goes with firmware")};
    // --start 0 still excludes --resume, since startPercent is an optional holding 0.
    if (o.resume && o.startPercent)
        throw Invalid{QStringLiteral("--resume and --start exclude each other")};
    if (o.noBackup && o.command != CliCommand::Write)
        throw Invalid{QStringLiteral("--no-backup goes with write")};
    o.sameVersionOk = parser.isSet(QStringLiteral("same-version-ok"));
    if (o.sameVersionOk && o.command != CliCommand::Firmware)
        throw Invalid{QStringLiteral("--same-version-ok goes with firmware")};
}

// A round trip costs a relay far more than the bytes; on a serial line the
// wire itself sets the pace.
void overlapOptions(const QCommandLineParser& parser, CliOptions& o) {
    // An explicit --overlap takes 1 to 32 and --no-overlap gives 0. Otherwise TCP gets
    // kRelayOverlap while serial and modem get 0, so transport() must have run.
    const bool set = parser.isSet(QStringLiteral("overlap"));
    if (set && parser.isSet(QStringLiteral("no-overlap")))
        throw Invalid{QStringLiteral("give --overlap or --no-overlap, not both")};
    if (set)
        o.connection.overlap =
            wholeNumber(parser.value(QStringLiteral("overlap")), "overlap", 1, 32);
    else if (parser.isSet(QStringLiteral("no-overlap")))
        o.connection.overlap = 0;
    else
        o.connection.overlap = o.connection.transport == TransportKind::Tcp ? kRelayOverlap : 0;
}

void unitOptions(const QCommandLineParser& parser, CliOptions& o) {
    o.id = parser.value(QStringLiteral("id"));
    o.password.digits = parser.value(QStringLiteral("password"));
    o.password.file = parser.value(QStringLiteral("password-file"));
    if (!o.units.isEmpty()) {
        if (!o.password.digits.isEmpty() || !o.password.file.isEmpty())
            throw Invalid{QStringLiteral("with --units, the list gives each unit's password")};
        return;
    }
    if (o.id.isEmpty())
        throw Invalid{QStringLiteral("--id is needed")};
    // The id is only range-checked; o.id keeps the text as given.
    wholeNumber(o.id, "id", 0, 32767);
    if (!o.password.digits.isEmpty() && !o.password.file.isEmpty())
        throw Invalid{QStringLiteral("give --password or --password-file, not both")};
}

// Runs first because transport, unitOptions, command and commandOptions all test o.units. The
// defaults are a 1 s wait, 2 retries and 1 job.
void runOptions(const QCommandLineParser& parser, CliOptions& o) {
    o.connection.waitSeconds =
        parser.isSet(QStringLiteral("wait")) ? seconds(parser.value(QStringLiteral("wait"))) : 1.0;
    o.connection.retries =
        parser.isSet(QStringLiteral("retries"))
            ? wholeNumber(parser.value(QStringLiteral("retries")), "retries", 0, 100)
            : 2.0;
    o.yes = parser.isSet(QStringLiteral("yes"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.units = parser.value(QStringLiteral("units"));
    o.jobs = parser.isSet(QStringLiteral("jobs"))
                 ? wholeNumber(parser.value(QStringLiteral("jobs")), "jobs", 1, 64)
                 : 1;
    o.results = parser.value(QStringLiteral("results"));
    o.skipDone = parser.value(QStringLiteral("skip-done"));
    o.operatorName = parser.value(QStringLiteral("operator"));
    o.failedList = parser.value(QStringLiteral("failed-list"));
    o.historyFile = parser.value(QStringLiteral("history"));
    o.noHistory = parser.isSet(QStringLiteral("no-history"));
    o.noBackup = parser.isSet(QStringLiteral("no-backup"));
    if (o.noHistory && !o.historyFile.isEmpty())
        throw Invalid{QStringLiteral("give --history or --no-history, not both")};
    // Each list-only option given without --units is rejected by name.
    for (const char* listOnly : {"jobs", "results", "skip-done", "failed-list"}) {
        if (parser.isSet(QLatin1String(listOnly)) && o.units.isEmpty())
            throw Invalid{QStringLiteral("--%1 goes with --units").arg(QLatin1String(listOnly))};
    }
}

} // namespace

// A reverse lookup in kCommands; Check has no row and so yields 'check'.
QString CliCommandName(CliCommand command) {
    const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                     [command](const auto& row) { return row.second == command; });
    return found == kCommands.end() ? QStringLiteral("check") : QLatin1String(found->first);
}

// For example, Major 1, Minor 2 and Revision 3 give 'quellmar-cli 1.2.3'.
QString CliVersionText() {
    return QStringLiteral("quellmar-cli %1.%2.%3")
        .arg(buildinfo::Major)
        .arg(buildinfo::Minor)
        .arg(buildinfo::Revision);
}

CliParse ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromUtf8(row.help));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
    CliParse result;
    // A parser error such as an unknown option returns only the error; options stays unset.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = true;
        return result;
    }
    // --version with positional words is not the version switch: 'quellmar-cli --version read …'
    // goes on to full parsing.
    if (parser.isSet(QStringLiteral("version")) && parser.positionalArguments().isEmpty()) {
        result.version = true;
        return result;
    }
    try {
        CliOptions o;
        // Pacing is set before the steps, none of which touch it.
        o.connection.pacing = StoredPacing();
        // onceEach runs before any value is read, so a repeated option is reported instead of one
        // value silently winning.
        onceEach(parser);
        runOptions(parser, o);
        transport(parser, o);
        overlapOptions(parser, o);
        unitOptions(parser, o);
        command(parser.positionalArguments(), o);
        commandOptions(parser, o);
        // Options are set only once every step has passed.
        result.options = o;
    } catch (const Invalid& invalid) {
        result.error = invalid.message;
    }
    return result;
}

QString CliUsage() {
    QString text = QStringLiteral(
        "Usage: quellmar-cli (--tcp HOST:PORT | --serial DEVICE [--baud N] [--parity "
        "none|even|odd] [--stop-bits 1|2] | --modem DEVICE --phone NUMBER) --id N (--password "
        "DIGITS | --password-file FILE | env QUELLMAR_PASSWORD | a prompt) [--wait S] "
        "[--retries N] [--yes] COMMAND\n"
        "       quellmar-cli --units FILE.csv [--jobs N] [--results FILE] [--skip-done FILE]\n"
        "                    [--wait S] [--retries N] [--yes] [check] COMMAND\n"
        "       quellmar-cli --units FILE.csv check\n"
        "       quellmar-cli history [--history FILE] [--unit ID] [--json]\n"
        "       quellmar-cli history [--history FILE] show EVENT [--out FILE.k57]\n"
        "       quellmar-cli history [--history FILE] diff EVENT EVENT\n\n"
        "Commands: version, read [--out FILE.k57] [--json], write FILE.k57 [--verify]\n"
        "          [--no-backup],\n"
        "          diff FILE.k57, firmware IMAGE.hex [--start PERCENT | --resume]\n"
        "          [--same-version-ok], status, signal, report [--out FILE.html]\n\n"
        "Exit codes: 0 done, 1 diff found differences, 2 bad usage or a check failed,\n"
        "            3 the unit did not answer, refused, a step failed, a verified\n"
        "            write found fields the unit did not keep, or the unit came back\n"
        "            from a firmware update with its version unchanged,\n"
        "            130 / 143 ended by SIGINT (Ctrl-C) / SIGTERM\n\nOptions:\n");
    for (const OptionRow& row : kOptions) {
        QString name = QStringLiteral("--") + QLatin1String(row.name);
        if (row.valueName)
            name += QLatin1Char(' ') + QLatin1String(row.valueName);
        // A width of -28 left-aligns the name and value in 28 columns; a longer name pushes the
        // help text right.
        text += QStringLiteral("  %1 %2\n").arg(name, -28).arg(QString::fromUtf8(row.help));
    }
    return text;
}
