#pragma once

class SerialPort;
class Socket;
struct UnitWaitState;

// The main window's socket.  The debugger connects and closes it; the main
// window handles its events.  Until the main window hands over its own, a
// program-lifetime object stands in (as MainWindowPort() does for the serial port).
Socket& MainWindowSocket();
void SetMainWindowSocket(Socket* socket);

// The main window's port events, wired once when the main window is built:
// - data arriving on the socket or the serial port records the time of the
//   arrival in state.lastArrival (what the main window's Wait ends early on);
// - a socket error is discarded: the socket is closed and pending events are
//   pumped until it reads closed.
// The connections end with whichever of the objects goes first.
void AttachMainWindowPortEvents(SerialPort& port, Socket& socket, UnitWaitState& state);
