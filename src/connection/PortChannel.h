#pragma once
#include "ConnectionSettings.h"
#include "Transport.h"
#include "link/FrameTap.h"
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChannelLine;
class UnitLock;
class ModemLink;
class Socket;

// How one window's channel differs from the others'.  Everything else about
// opening, closing, sending and reading is the same for every window.
struct PortChannelOptions {
    // OpenPort sets port number and line settings from the connection settings.
    bool setsLineSettings = true;
    // OpenPort closes an open serial port before it configures it again.
    bool closesSerialBeforeReconfiguring = false;
    // Text: reads are meant as text (GetText); the port object is put in text mode.
    SerialPort::InputMode inputMode = SerialPort::InputMode::Binary;
    // The TCP traffic goes over the main window's socket instead of the
    // channel's own: the debugger listens on the connection the main window holds.
    bool usesMainWindowSocket = false;
    // OpenPort closes the socket before it requests the connection.
    bool closesSocketBeforeConnecting = false;
    // The modem dialogue waits the reply wait ("Tempo de espera") before each answer.
    bool modemWaits = false;

    // The presets of the windows that talk to the unit.
    static PortChannelOptions CommandRunner(); // frmProgressBar, frmProgressBar2
    static PortChannelOptions SignalMonitor(); // frmCommunication
    static PortChannelOptions Debugger();      // frmDebug
    static PortChannelOptions PollingWindow(); // frmIO, frmAnalog
};

// A window's own line to the unit: one serial-port object, one socket object,
// and the five operations over them.  OpenPort picks the line once from the
// connection settings given by Use (serial port, TCP socket or modem) and
// every operation until the next OpenPort goes through it.
//
// Modem: the traffic goes over the program's one modem line (ModemLine),
// which OpenPort dials when it is not connected; ClosePort leaves it alone.
// A line that goes away while the window works on it (serial device gone,
// modem carrier lost) is reported once ("A porta COMn (device) foi
// desconectada.") and lineLost tells the window its run has failed; the
// channel then sends nothing until it is opened again.
class PortChannel : public Transport {
    Q_OBJECT
public:
    explicit PortChannel(PortChannelOptions options, QObject* parent = nullptr);

    // The connection settings of the command about to run; OpenPort and the
    // traffic after it follow them until the next Use.
    void Use(const ConnectionSettings& settings) { m_settings = settings; }
    // The unit the next OpenPort is for (its identifier; -1: none named).
    // While the channel is open it holds that unit's lock on this line: a
    // second command to the unit, from here or another process, is refused.
    void ForUnit(int id) { m_unitId = id; }
    // The lock held while open (none when no unit was named).
    const std::shared_ptr<UnitLock>& unitLock() const { return m_unitLock; }
    const ConnectionSettings& settings() const { return m_settings; }

    // True when the selected transport is ready for traffic (TCP: the
    // connection has been requested).  A failure shows its text in a box
    // titled "Quellmar" and gives false.
    bool OpenPort() override;
    void ClosePort() override;
    void SendData(const QByteArray& frame) override;
    // Everything received so far, in arrival order, removed from the line.
    QByteArray GetData() override;
    // The same, as text in the unit's code page (for text-mode windows).
    QString GetText();
    int InBufferCount() override;
    // Bytes not yet sent on the serial or modem line.
    int OutBufferCount();
    // Drops whatever waits unread, on any transport.
    void DiscardInput() override;
    QString LineFault() const override;
    // Opened and still able to carry traffic (not lost, not hung up since).
    bool LineOpen() const;

    SerialPort& serialPort() { return *m_serial; }
    Socket& socket() { return *m_socket; }
    const PortChannelOptions& options() const { return m_options; }

    // Asked while the modem dialogue waits for an answer: true ends the wait
    // (the window was cancelled).
    void setAbortCheck(std::function<bool()> check);

private:
    ChannelLine* LineFor(TransportKind transport) const;
    void lineGone(ChannelLine* line, const QString& report);
    // Why the named unit cannot be reached now: another command holds it.
    std::optional<QString> TakeUnitLock();
    // Between OpenPort and ClosePort, and the window (if any) is shown.
    bool Working() const;
    Socket& tcpSocket();

    PortChannelOptions m_options;
    ConnectionSettings m_settings;
    SerialPort* m_serial;
    Socket* m_socket;
    ChannelLine* m_none;
    ChannelLine* m_serialLine;
    ChannelLine* m_tcpLine;
    ModemLink* m_modemLink;
    ChannelLine* m_line;  // the one OpenPort picked
    bool m_inUse = false; // between a successful OpenPort and ClosePort
    QString m_openFault;  // why the last OpenPort failed (already shown)
    int m_unitId = -1;
    std::shared_ptr<UnitLock> m_unitLock;
    FrameTap m_tap; // every byte sent and read, for the frame log
};
