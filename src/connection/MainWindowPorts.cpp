#include "MainWindowPorts.h"

#include "link/Wait.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/Socket.h"

namespace {

Socket* g_mainSocket = nullptr;

// Bounds the pumping after a socket error, should the socket never read closed.
constexpr double kCloseAfterErrorSeconds = 5.0;

} // namespace

Socket& MainWindowSocket() {
    // Until the main window hands over its own, a program-lifetime object stands in.
    static Socket* standalone = new Socket;
    return g_mainSocket ? *g_mainSocket : *standalone;
}

void SetMainWindowSocket(Socket* socket) {
    g_mainSocket = socket;
}

void AttachMainWindowPortEvents(SerialPort& port, Socket& socket, UnitWaitState& state) {
    QObject::connect(&socket, &Socket::dataArrival, &socket,
                     [&state](int) { state.lastArrival = Clock::MonotonicSeconds(); });
    QObject::connect(&port, &SerialPort::received, &port,
                     [&state] { state.lastArrival = Clock::MonotonicSeconds(); });
    QObject::connect(&socket, &Socket::errorOccurred, &socket, [&socket](int, const QString&) {
        socket.close();
        const double start = Clock::MonotonicSeconds();
        for (double elapsed = 0.0;
             socket.state() != Socket::kClosed && elapsed < kCloseAfterErrorSeconds;
             elapsed = Clock::MonotonicSeconds() - start)
            Clock::AwaitEvents(kCloseAfterErrorSeconds - elapsed);
    });
}
