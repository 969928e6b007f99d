// fieldbeacon-sim: plays a Fieldbeacon unit on TCP, a serial line, a pty or a modem.
#include "QuitOnSignal.h"
#include "sim/Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

// One shared stdout stream keeps the status lines and the rx/tx lines in order. Each line ends
// with endl, which flushes it.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Every invalid option ends the program here with status 1, before the event loop starts.
[[noreturn]] void fail(const QString& message) {
    QTextStream(stderr) << "fieldbeacon-sim: " << message << Qt::endl;
    std::exit(1);
}

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Plays a Fieldbeacon unit for Quellmar."));
    parser.addHelpOption();
    // Options given a default value (id, password, firmware, reset-quiet-ms) always yield text.
    // Options without one are read only when set.
    parser.addOptions({
        {QStringLiteral("tcp"), QStringLiteral("Listen as the relay on HOST:PORT (port 0: any)."),
         QStringLiteral("HOST:PORT")},
        {QStringLiteral("serial"), QStringLiteral("Speak on a serial device or pty."),
         QStringLiteral("PATH")},
        {QStringLiteral("modem"), QStringLiteral("Like --serial, answering AT and ATDT first."),
         QStringLiteral("PATH")},
        {QStringLiteral("pty"), QStringLiteral("Make a pty pair and speak on it.")},
        {QStringLiteral("id"), QStringLiteral("Unit identifier (default 1)."), QStringLiteral("N"),
         QStringLiteral("1")},
        {QStringLiteral("password"), QStringLiteral("Unit password digits (default 8073)."),
         QStringLiteral("DIGITS"), QStringLiteral("8073")},
        {QStringLiteral("firmware"), QStringLiteral("Firmware version (default 2.3.1.0)."),
         QStringLiteral("V1.V2.V3.V4[.PIC]"), QStringLiteral("2.3.1.0")},
        {QStringLiteral("next-firmware"),
         QStringLiteral("Version taken up with new firmware (default: the build plus one)."),
         QStringLiteral("V1.V2.V3.V4")},
        {QStringLiteral("reset-quiet-ms"),
         QStringLiteral("Time the unit hears nothing after a reset (default 500)."),
         QStringLiteral("N"), QStringLiteral("500")},
        {QStringLiteral("log"), QStringLiteral("Print every frame received (rx) and sent (tx).")},
        {QStringLiteral("ignore-write"),
         QStringLiteral(
             "Acknowledge parameter N when written but keep the old value (repeatable)."),
         QStringLiteral("N")},
        {QStringLiteral("pieces"),
         QStringLiteral("Replies leave in pieces of BYTES bytes, GAP ms apart (a GPRS relay)."),
         QStringLiteral("BYTES:GAP")},
        {QStringLiteral("reply-delay-ms"),
         QStringLiteral("Every reply waits N ms before its first byte (a slow relay)."),
         QStringLiteral("N")},
        {QStringLiteral("round-trip-ms"),
         QStringLiteral("Every reply's first byte leaves N ms after its request was heard, "
                        "each reply on its own (a relay's round trip)."),
         QStringLiteral("N")},
        {QStringLiteral("rx-frames"),
         QStringLiteral("While a reply is on its way, hold N more frames and lose the rest "
                        "(a unit that cannot take overlapping requests; default: hold all)."),
         QStringLiteral("N")},
        {QStringLiteral("drop-reply"), QStringLiteral("Swallow the Nth reply, once."),
         QStringLiteral("N")},
        {QStringLiteral("close-after"),
         QStringLiteral("On TCP, hang up once command CODE is answered (a relay closing at "
                        "a reset: 11)."),
         QStringLiteral("CODE")},
        {QStringLiteral("silent-after"),
         QStringLiteral("Say nothing more once command CODE is answered, the line left open."),
         QStringLiteral("CODE")},
    });
}

void applyUnitOptions(const QCommandLineParser& parser, sim::UnitState& state) {
    bool ok = false;
    // Negative or non-numeric text fails toUInt. Up to 65535 fits the 16-bit identifier.
    const uint id = parser.value(QStringLiteral("id")).toUInt(&ok);
    if (!ok || id > 0xFFFF)
        fail(QStringLiteral("--id wants a number from 0 to 65535"));
    state.identifier = quint16(id);
    state.password = parser.value(QStringLiteral("password"));
    // An empty password passes this check, since all_of holds for no characters.
    if (!std::all_of(state.password.cbegin(), state.password.cend(),
                     [](QChar c) { return c.isDigit(); }))
        fail(QStringLiteral("--password wants decimal digits"));
    if (!sim::setFirmwareFromText(state, parser.value(QStringLiteral("firmware"))))
        fail(QStringLiteral("--firmware wants V1.V2.V3.V4 or V1.V2.V3.V4.PIC, each 0 to 255"));
    // Checked only when given. Otherwise nextFirmware stays empty, and a reset with the
    // new-firmware flag raises only the build.
    if (parser.isSet(QStringLiteral("next-firmware")) &&
        !sim::setNextFirmwareFromText(state, parser.value(QStringLiteral("next-firmware"))))
        fail(QStringLiteral("--next-firmware wants V1.V2.V3.V4, each 0 to 255"));
    const int quiet = parser.value(QStringLiteral("reset-quiet-ms")).toInt(&ok);
    if (!ok || quiet < 0)
        fail(QStringLiteral("--reset-quiet-ms wants a number of milliseconds"));
    state.resetQuietMs = quiet;
}

void applyFaultOptions(const QCommandLineParser& parser, sim::Faults& faults) {
    for (const QString& value : parser.values(QStringLiteral("ignore-write"))) {
        bool ok = false;
        const uint code = value.toUInt(&ok);
        if (!ok || code > 0xFF)
            fail(QStringLiteral("--ignore-write wants a parameter number from 0 to 255"));
        faults.ignoredWrites.insert(int(code));
    }
    // An unset option returns its fallback without a range check. Fallbacks such as -1 lie outside
    // the range on purpose: -1 turns off rx-frames, close-after and silent-after, and 0 turns off
    // drop-reply.
    const auto number = [&parser](const char* option, int low, int high, int fallback) {
        const QString name = QString::fromLatin1(option);
        if (!parser.isSet(name))
            return fallback;
        bool ok = false;
        const int value = parser.value(name).toInt(&ok);
        if (!ok || value < low || value > high)
            fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high));
        return value;
    };
    faults.replyDelayMs = number("reply-delay-ms", 0, 600000, 0);
    faults.roundTripMs = number("round-trip-ms", 0, 600000, 0);
    faults.rxFrames = number("rx-frames", 0, 1000, -1);
    // The range starts at 1, because 0 means no reply is dropped.
    faults.dropNthReply = number("drop-reply", 1, 1000000, 0);
    faults.closeAfterCommand = number("close-after", 0, 255, -1);
    faults.silentAfterCommand = number("silent-after", 0, 255, -1);
    if (parser.isSet(QStringLiteral("pieces"))) {
        // Example: "5:200" gives pieces of 5 bytes, 200 ms apart. "5" alone fails the part count.
        // The values are assigned before the check, but a failure exits at once.
        const QStringList parts = parser.value(QStringLiteral("pieces")).split(QLatin1Char(':'));
        bool sizeOk = false;
        bool gapOk = false;
        faults.burstSize = parts.value(0).toInt(&sizeOk);
        faults.burstGapMs = parts.value(1).toInt(&gapOk);
        if (parts.size() != 2 || !sizeOk || !gapOk || faults.burstSize < 1 || faults.burstGapMs < 0)
            fail(QStringLiteral("--pieces wants BYTES:GAP, for example 5:200"));
    }
}

void startTcp(sim::Simulator& simulator, const QString& hostPort) {
    // The last colon splits the text, so "::1:0" gives host ::1 and port 0. Without any colon,
    // colon is -1 and the check below fails.
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    const QHostAddress host(hostPort.left(colon));
    bool ok = false;
    const uint port = hostPort.mid(colon + 1).toUInt(&ok);
    if (colon < 0 || host.isNull() || !ok || port > 0xFFFF)
        fail(QStringLiteral("--tcp wants HOST:PORT, for example 127.0.0.1:0"));
    if (!simulator.listenTcp(host, quint16(port)))
        fail(simulator.errorString());
    // Port 0 lets the system choose; tcpPort() prints the port actually bound.
    out() << "listening " << host.toString() << ':' << simulator.tcpPort() << Qt::endl;
}

void startSerial(sim::Simulator& simulator, const QString& path) {
    if (!simulator.openSerial(path))
        fail(path + QStringLiteral(": ") + simulator.errorString());
    out() << "serial " << path << Qt::endl;
}

void startPty(sim::Simulator& simulator) {
    const QString path = simulator.openPty();
    if (path.isEmpty())
        fail(QStringLiteral("no pty: ") + simulator.errorString());
    out() << "pty " << path << Qt::endl;
}

void startTransports(const QCommandLineParser& parser, sim::Simulator& simulator) {
    const bool modem = parser.isSet(QStringLiteral("modem"));
    if (modem && parser.isSet(QStringLiteral("serial")))
        fail(QStringLiteral("--serial and --modem exclude each other"));
    // The mode is set before any transport starts, so every serial line takes it on attach. With
    // --modem, a --pty line answers the modem dialogue too.
    simulator.setModemMode(modem);
    if (parser.isSet(QStringLiteral("tcp")))
        startTcp(simulator, parser.value(QStringLiteral("tcp")));
    if (parser.isSet(QStringLiteral("pty")))
        startPty(simulator);
    // --serial and --modem both open a device; the modem mode set above is what tells them apart.
    for (const QString& name : {QStringLiteral("serial"), QStringLiteral("modem")})
        if (parser.isSet(name))
            startSerial(simulator, parser.value(name));
}

void logFrames(sim::Simulator& simulator) {
    // The wire form is printed, escapes included. Unheard and rejected frames never reach
    // frameReceived, so they are not logged.
    QObject::connect(&simulator, &sim::Simulator::frameReceived, [](const sim::Frame& frame) {
        out() << "rx " << sim::hexBytes(frame.wire) << Qt::endl;
    });
    QObject::connect(&simulator, &sim::Simulator::frameSent, [](const sim::Frame& frame) {
        out() << "tx " << sim::hexBytes(frame.wire) << Qt::endl;
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fieldbeacon-sim"));
    QCommandLineParser parser;
    addOptions(parser);
    // Handles --help and unknown options itself, ending the program there.
    parser.process(app);
    const QStringList transports{QStringLiteral("tcp"), QStringLiteral("serial"),
                                 QStringLiteral("modem"), QStringLiteral("pty")};
    // At least one transport is required; without one, nothing could ever reach the unit.
    if (std::none_of(transports.cbegin(), transports.cend(),
                     [&](const QString& t) { return parser.isSet(t); }))
        fail(QStringLiteral("choose a line: --tcp, --serial, --modem or --pty (see --help)"));

    sim::Simulator simulator;
    // Unit and fault options are applied before any transport opens, so the first frame already
    // meets the final settings.
    applyUnitOptions(parser, simulator.state());
    applyFaultOptions(parser, simulator.faults());
    if (parser.isSet(QStringLiteral("log")))
        logFrames(simulator);
    startTransports(parser, simulator);
    // Installed after the application exists. A signal ends exec normally, so the simulator's
    // destructor closes its lines and ptys.
    sim::quitOnTerminationSignals();
    return app.exec();
}
