/*
 * Turns SIGINT, SIGHUP and SIGTERM into Qt signals through a socket pair. The handler writes the
 * signal number as one byte into one end. A QSocketNotifier on the other end wakes the event loop,
 * which records the first signal and emits interrupted. The same readable end is handed to
 * SetReadInterrupt and returned by descriptor() for poll waits. Because the pair is global, only
 * one Interrupt may exist at a time.
 */
#include "Interrupt.h"

#include "CliOptions.h"
#include "platform/InputFile.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler cannot reach an object; -1 while no Interrupt exists.
int g_pipe[2] = {-1, -1};
// Ctrl-C, a closed terminal, and kill's default.
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

void onSignal(int number) {
    const char byte = static_cast<char>(number);
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

Interrupt::Interrupt(QObject* parent) : QObject(parent) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_pipe[1], &byte, 1);
        // Only the first signal is recorded, but every signal that arrives still emits
        // interrupted.
        if (m_signal == 0)
            m_signal = byte;
        emit interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls these signals interrupt are restarted where the system allows,
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
    SetReadInterrupt(g_pipe[1]);
}

Interrupt::~Interrupt() {
    // The default handling is restored before the descriptors close, so no handler can write to a
    // closed descriptor.
    SetReadInterrupt(-1);
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int Interrupt::descriptor() const {
    return g_pipe[1];
}

ExitCode InterruptedExit(const Interrupt& interrupt) {
    switch (interrupt.signalNumber()) {
    case SIGTERM:
        return ExitCode::Terminated;
    case SIGHUP:
        return ExitCode::HungUp;
    default:
        return ExitCode::Interrupted;
    }
}
