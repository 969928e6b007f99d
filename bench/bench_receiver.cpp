// The frame receiver on 16 to 128 KiB of random and hostile bytes, before
// (the former receiver kept beside its test) and after: each figure is the
// time of calling ValidaPacote until it finds nothing.
#include "ReferenceReceiver.h"
#include "link/Frame.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

using Receiver = void (*)(QByteArray&, int&, int&, QByteArray&);

QByteArray fill(const QByteArray& piece, int size) {
    return piece.repeated(size / piece.size() + 1).left(size);
}

QByteArray randomBytes(int size) {
    QRandomGenerator random(size);
    QByteArray out(size, Qt::Uninitialized);
    for (char& b : out)
        b = static_cast<char>(random.bounded(256));
    return out;
}

// A frame with escapes in the identifier and payload whose CRC is wrong.
QByteArray escapedBadCrc() {
    QByteArray frame = MontaComando(126, 9, 2, QByteArray::fromHex("7D7E"), false);
    frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] ^ 0x01);
    return frame;
}

struct Pattern {
    const char* name;
    std::function<QByteArray(int)> make;
};

const Pattern kPatterns[] = {
    {"random bytes", randomBytes},
    {"all start bytes", [](int size) { return QByteArray(size, char(0x7E)); }},
    {"start/escape pairs", [](int size) { return fill(QByteArray::fromHex("7E7D"), size); }},
    {"escaped frames, bad CRCs", [](int size) { return fill(escapedBadCrc(), size); }},
};

double drainMs(Receiver receive, const QByteArray& input) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QByteArray buffer = input;
        int count = buffer.size();
        int bytesMsg = 0;
        QByteArray frame;
        QElapsedTimer timer;
        timer.start();
        do
            receive(buffer, count, bytesMsg, frame);
        while (bytesMsg > 0);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (best > 500)
            break; // slow enough to be measured once
    }
    return best;
}

} // namespace

int main() {
    std::printf("%-26s %8s %12s %12s %9s\n", "receiver input", "KiB", "before ms", "after ms",
                "ratio");
    for (const Pattern& pattern : kPatterns) {
        for (int kib : {16, 32, 64, 128}) {
            const QByteArray input = pattern.make(kib * 1024);
            const double before = drainMs(reference::ValidaPacote, input);
            const double after = drainMs(ValidaPacote, input);
            std::printf("%-26s %8d %12.2f %12.3f %8.0fx\n", pattern.name, kib, before, after,
                        before / after);
        }
    }
    return 0;
}
