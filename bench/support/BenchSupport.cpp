#include "BenchSupport.h"

#include "sim/Simulator.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The offscreen platform warns about every dialog it shows; the tables matter here.
void dropPlatformChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void UsePrivateEnvironment() {
    char pattern[] = "/tmp/quellmar-bench-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const QString root = QString::fromLocal8Bit(home);
    for (const char* dir : {"config", "runtime", "work"})
        QDir(root).mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(root + "/work"); // the error log goes to the current folder
    qInstallMessageHandler(dropPlatformChatter);
}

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
    for (const QList<sim::Frame>* frames : {&unit.receivedFrames(), &unit.sentFrames()})
        for (const sim::Frame& f : *frames)
            bytes += f.wire.size();
    return bytes;
}

double WireSeconds(qint64 bytes, int bitsPerSecond) {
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
    std::fflush(stdout);
}
