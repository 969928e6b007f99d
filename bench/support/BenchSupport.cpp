/*
 * Gives the benchmark programs their shared setup and reporting. UsePrivateEnvironment redirects
 * settings, state, data, runtime and the working folder into a fresh temporary folder and must run
 * before the application object exists. The option readers pick values out of the argument list.
 * WireBytes and WireSeconds turn the simulator's recorded frames into line time. The formatters
 * and Table render the figures, printing any negative figure as "-" to mean "not measured".
 */
#include "BenchSupport.h"

#include "sim/Simulator.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The offscreen platform warns about every dialog it shows; the tables matter here.
void dropPlatformChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only messages carrying this text are dropped; every other message still reaches standard
    // error.
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // The installed handler replaces Qt's own, so a fatal message has to end the process here.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString UsePrivateEnvironment() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer that lives
    // until root has copied the result.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/quellmar-bench-XXXXXX";
    const char* home = ::mkdtemp(pattern.data());
    if (!home) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const QString root = QString::fromLocal8Bit(home);
    for (const char* dir : {"config", "state", "runtime", "work"})
        QDir(root).mkpath(QString::fromLatin1(dir));
    // Restricts the runtime folder to its owner alone.
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root + "/state").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
    // A platform the caller already chose is kept, so the benchmark can still run on a real
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Relative paths used by the tool then land in the private "work" folder.
    QDir::setCurrent(root + "/work");
    qInstallMessageHandler(dropPlatformChatter);
    return root;
}

QString FileSystemOf(const QString& path) {
    struct statfs info {};
    if (::statfs(path.toLocal8Bit().constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return QStringLiteral("ext2/3/4");
    case 0x01021994:
        return QStringLiteral("tmpfs (memory, not a disk)");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x794C7630:
        return QStringLiteral("overlayfs");
    default:
        return QStringLiteral("type %1").arg(static_cast<unsigned long>(info.f_type), 0, 16);
    }
}

// Only the first occurrence counts. For example, {"--steps", "50"} gives 50, while a trailing
// "--steps" or "--steps x" gives the fallback.
int IntOption(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    bool ok = false;
    const int value = args.at(at + 1).toInt(&ok);
    return ok ? value : fallback;
}

bool HasOption(const QStringList& args, const QString& name) {
    return args.contains(name);
}

QString PacingName(Pacing pacing) {
    return pacing == Pacing::Events ? QStringLiteral("events") : QStringLiteral("ticks");
}

qint64 WireBytes(const sim::Simulator& unit) {
    qint64 bytes = 0;
    // Counts the frames both ways, received and sent, by their bytes as they appeared on the line.
    for (const QList<sim::Frame>* frames : {&unit.receivedFrames(), &unit.sentFrames()})
        for (const sim::Frame& f : *frames)
            bytes += f.wire.size();
    return bytes;
}

double WireSeconds(qint64 bytes, int bitsPerSecond) {
    // Each character takes 10 bits, so 1152 bytes at 115200 bit/s give 0.1 s.
    return bytes * 10.0 / bitsPerSecond;
}

double WallSeconds(const std::function<void()>& call) {
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.nsecsElapsed() / 1e9;
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString Seconds(double s) {
    return s < 0 ? QStringLiteral("-") : QString::number(s, 'f', 3);
}

QString Ratio(double r) {
    return r < 0 ? QStringLiteral("-") : QString::number(r, 'f', 2);
}

QString Percent(double p) {
    return p < 0 ? QStringLiteral("-") : QString::number(p, 'f', 1) + " %";
}

void Table::print() const {
    // The first pass finds the widest cell of each column over the header and all rows. Rows may
    // differ in length, so the list of widths grows as needed.
    QList<qsizetype> widths;
    for (const QStringList& row : m_rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.append(0);
            widths[c] = std::max(widths[c], row.at(c).size());
        }
    for (const QStringList& row : m_rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c == 0 ? row.at(c).leftJustified(widths[c])
                           : "  " + row.at(c).rightJustified(widths[c]);
        Say(line);
    }
}

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    // Flushing shows each line at once, even when the output goes to a pipe.
    std::fflush(stdout);
}
