// A firmware image sent by "&Enviar Firmware" to the unit simulator over
// loopback TCP, a plain pty and a pty relayed at a real 9600 bit/s, event-paced
// and tick-paced, each beside the time its bytes take on the wire (115200
// bit/s nominal for TCP and the plain pty, 9600 for the relay).
//
// The unit restarts for half a second after its reset; "found s" is how long
// after that the tool had it back (the version asked again), events-paced.
// A second table times only that, over the 9600 bit/s relay, for restarts of
// 500 and 700 ms (a 1 KiB image).
// The settings, error log and resume record are files on the disk of the
// private folder (bench/run.sh: under build-bench), whose kind is printed.
//
// Every figure is for the full image; a run on a smaller image is scaled by
// the number of frames sent (blocks and the four closing steps) and marked "*".  Options (sizes in
// KiB, at most 62):
//   --kib N        image for the event-paced column over TCP and pty (62)
//   --ticks-kib N  image for the tick-paced column over TCP and pty (4)
//   --relay-kib N  image for both columns over the relay (8)
//   --no-ticks     leave the tick-paced column out
#include "app/FirmwareMenu.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/ConnectionSettings.h"
#include "firmware/FirmwareImage.h"
#include "firmware/frmSlider.h"
#include "platform/Prompts.h"
#include "sim/Simulator.h"
#include "sim/UnitState.h"
#include "support/BenchSupport.h"
#include "support/UnitOnLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTimer>

#include <cmath>

using Prompts::Answer;

namespace {

// The firmware area runs from 0800 to FFFF: 62 KiB.
constexpr int kAreaKiB = (0x10000 - kImageStart) / 1024;

// An addressed image of the given size: lines of sixteen bytes behind their
// address, the end address and a checksum (the sum of the bytes).
struct Image {
    QByteArray data;
    QByteArray file;
    int blocks() const { return int(std::ceil(data.size() / double(kBlockBytes))); }
    // The frames of a transfer: the blocks, end address, checksum, flag and reset.
    int frames() const { return blocks() + 4; }
};

Image makeImage(int kib) {
    Image image;
    QRandomGenerator random(kib);
    image.data.resize(kib * 1024);
    quint16 checksum = 0;
    for (char& b : image.data) {
        b = char(random.bounded(256));
        checksum += quint8(b);
    }
    for (int at = 0; at < image.data.size(); at += 16) {
        image.file += QByteArray::number(kImageStart + at, 16).rightJustified(6, '0').toUpper();
        for (const char b : image.data.mid(at, 16))
            image.file += ' ' + QByteArray::number(quint8(b), 16).rightJustified(2, '0').toUpper();
        image.file += "\r\n";
    }
    const int end = kImageStart + int(image.data.size()) - 1;
    image.file += ":A" + QByteArray::number(end, 16).toUpper() + "\r\n";
    image.file += ":C" + QByteArray::number(checksum, 16).toUpper() + "\r\n";
    return image;
}

// How long the unit hears nothing after its reset, in the main table.
constexpr int kRestartQuietMs = 500;

struct Run {
    double seconds = -1;
    double wireSeconds = -1;
    double foundSeconds = -1; // from the end of the unit's restart to the version asked again
    int blocks = 0;
    bool ok = false;
};

// Times the unit's restart as the unit saw it: its reset, then the first
// version query after it, which follows the login it answered.
class RestartClock {
public:
    RestartClock(sim::Simulator& unit, int quietMs) : m_quietMs(quietMs) {
        m_clock.start();
        QObject::connect(&unit, &sim::Simulator::frameReceived, &m_context,
                         [this](const sim::Frame& f) {
                             if (f.code() == 11)
                                 m_resetAt = m_clock.elapsed();
                             else if (f.code() == 9 && m_resetAt >= 0 && m_backAt < 0)
                                 m_backAt = m_clock.elapsed();
                         });
    }
    double foundSeconds() const {
        return m_backAt < 0 ? -1 : double(m_backAt - m_resetAt - m_quietMs) / 1000.0;
    }

private:
    QObject m_context;
    QElapsedTimer m_clock;
    int m_quietMs;
    qint64 m_resetAt = -1;
    qint64 m_backAt = -1;
};

Run sendImage(const QString& line, Pacing pacing, const Image& image, const QString& path,
              int quietMs = kRestartQuietMs) {
    UnitOnLine unit;
    if (!unit.start(line)) {
        Say("cannot start the line: " + unit.errorString());
        return {};
    }
    ForcePacing(pacing);
    unit.fixture().unit().resetQuietMs = quietMs;
    const RestartClock restart(unit.simulator(), quietMs);
    frmTerminal w;
    w.txtId->setText("1");
    w.txtHwPassword->setText("8073");
    ApplyLoggedInState(w);
    Prompts::Script prompts;
    prompts.answer(Answer::Yes); // send the firmware
    prompts.text(path);
    prompts.answer(Answer::Yes); // the checksum
    prompts.answer(Answer::Yes); // the end address
    QTimer startWindow;          // the start window at 0 %
    QObject::connect(&startWindow, &QTimer::timeout, [&] {
        if (!SliderWindow().isVisible())
            return;
        startWindow.stop();
        SliderWindow().Slider1->setValue(0);
        SliderWindow().OKButton->click();
    });
    startWindow.start(5);

    Run run;
    run.seconds = WallSeconds([&] { mnuSendFirmware_Click(w); });
    run.wireSeconds = unit.wireSeconds();
    run.foundSeconds = restart.foundSeconds();
    run.blocks = unit.simulator().receivedCount(3) - 2; // less the end address and checksum
    run.ok = prompts.messages().size() == 4 && unit.simulator().receivedCount(11) == 1 &&
             unit.fixture().unit().firmwareMemory.mid(kImageStart, image.data.size()) == image.data;
    return run;
}

QString ImageText(const Image& image) {
    return QStringLiteral("%1 KiB (%2 blocks)").arg(image.data.size() / 1024).arg(image.blocks());
}

// One figure of the table: a transfer of image over line, scaled to the full image.
struct Cell {
    QString seconds = QStringLiteral("-");
    QString ratio = QStringLiteral("-"); // to the wire time, which scaling leaves alone
    QString found = QStringLiteral("-"); // the restart, which scaling leaves alone
    double wireSeconds = -1;
    double scale = 0;
    bool ok = true;
};

QString imageFile(const Image& image) {
    const QString path = QStringLiteral("image.hex");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image.file) < 0)
        qFatal("cannot write the image");
    return path;
}

Cell measure(const QString& line, Pacing pacing, const Image& image, const Image& full) {
    const Run run = sendImage(line, pacing, image, imageFile(image));
    const double scale = double(full.frames()) / image.frames();
    const QString mark = scale != 1 ? QStringLiteral("*") : QString();
    return {Seconds(run.seconds * scale) + mark,
            Ratio(run.seconds / run.wireSeconds),
            Seconds(run.foundSeconds),
            run.wireSeconds * scale,
            scale,
            run.ok && run.blocks == image.blocks()};
}

} // namespace

int main(int argc, char* argv[]) {
    const QString folder = UsePrivateEnvironment();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto size = [&](const QString& option, int fallback) {
        return std::clamp(IntOption(args, option, fallback), 1, kAreaKiB);
    };
    const bool ticks = !HasOption(args, "--no-ticks");
    const Image full = makeImage(kAreaKiB);
    const Image events = makeImage(size("--kib", kAreaKiB));
    const Image tick = makeImage(size("--ticks-kib", 4));
    const Image relay = makeImage(size("--relay-kib", 8));
    const auto imageFor = [&](const QString& line, Pacing pacing) -> const Image& {
        return line == "relay" ? relay : pacing == Pacing::Events ? events : tick;
    };

    Say(QStringLiteral("firmware transfer: figures for a %1 KiB image (%2 data bytes, 0800..FFFF, "
                       "%3 blocks), the most the firmware area holds")
            .arg(kAreaKiB)
            .arg(full.data.size())
            .arg(full.blocks()));
    Say(QStringLiteral("measured: events over tcp and pty %1; ticks over tcp and pty %2; both "
                       "over the relay %3%4")
            .arg(ImageText(events), ticks ? ImageText(tick) : QStringLiteral("not run"),
                 ImageText(relay), ticks ? QString() : QStringLiteral(" (events only)")));
    Say(QStringLiteral("settings, log and resume record in %1, on %2")
            .arg(folder, FileSystemOf(folder)));
    Table table({"line", "wire bit/s", "events s", "ticks s", "wire s", "events/wire", "ticks/wire",
                 "found s", "result"});
    for (const QString& line : UnitOnLine::kLines) {
        QList<Cell> cells;
        for (const Pacing pacing : kPacings)
            cells << (pacing == Pacing::Ticks && !ticks
                          ? Cell{}
                          : measure(line, pacing, imageFor(line, pacing), full));
        double wire = -1; // from the least scaled run
        double wireScale = 0;
        bool ok = true;
        for (const Cell& cell : cells) {
            if (cell.wireSeconds >= 0 && (wire < 0 || cell.scale < wireScale)) {
                wire = cell.wireSeconds;
                wireScale = cell.scale;
            }
            ok = ok && cell.ok;
        }
        table.add({line, line == "relay" ? "9600" : "115200 nominal", cells[0].seconds,
                   cells[1].seconds, Seconds(wire), cells[0].ratio, cells[1].ratio, cells[0].found,
                   ok ? "ok" : "FAILED"});
    }
    table.print();
    Say(QStringLiteral("* measured on the smaller image above, scaled by the frames sent"));
    Say(QStringLiteral("found s: the unit back after its %1 ms restart, event-paced")
            .arg(kRestartQuietMs));
    Say(QStringLiteral("goals, event-paced: tcp under 15 s; relay within 1.15 x wire time; "
                       "found within 0.6 s"));

    Table restarts({"restart over the 9600 bit/s relay", "found s", "result"});
    const Image small = makeImage(1);
    for (const int quietMs : {500, 700}) {
        const Run run =
            sendImage(QStringLiteral("relay"), Pacing::Events, small, imageFile(small), quietMs);
        restarts.add({QStringLiteral("back after %1 ms").arg(quietMs), Seconds(run.foundSeconds),
                      run.ok ? "ok" : "FAILED"});
    }
    restarts.print();
    Say(QStringLiteral("found s: from the end of the restart to the version asked again "
                       "(the login answered first); goal within 0.1 s"));
    return 0;
}
