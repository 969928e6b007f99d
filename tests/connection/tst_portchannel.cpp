// The port channel against the unit simulator, over a pty and over loopback TCP.
#include "connection/ConnectionSettings.h"
#include "connection/MainWindowPorts.h"
#include "connection/ModemLine.h"
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "link/Frame.h"
#include "link/Wait.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/Socket.h"
#include "support/SimulatorFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Each slot builds its own SimulatorFixture, which is a simulated unit on a pty or on a loopback
// TCP port, and a PortChannel. The channel is configured through CurrentConnectionSettings(). The
// tests change that result by ticking boxes on the shared Properties() dialog or by saving a
// device path for a COM number.
class PortChannelTest : public QObject {
    Q_OBJECT
private slots:
    void noTransportMeansNoTraffic();
    void tcpOpenReturnsBeforeTheServerAccepts();
    void missingPortShowsItsFailureTitledQuellmar();
    void serialOpenAppliesPortAndLineSettings();
    void zeroBytesArriveIntact_data();
    void zeroBytesArriveIntact();
    void modemDialogueDialsTheNumberTyped();
    void modemCancelledNumberDialsNothing();
    void debuggerOpensTheMainWindowSocket();
    void debuggerHearsArrivalsOnTheMainWindowSocket();
    void mainWindowEventsRecordArrivalsAndCloseOnError();
};

namespace {

// Guard time given to the simulator's modem, in milliseconds. kToolGuardSeconds is the tool side's
// guard in seconds: 0.2 s is 200 ms, twice this value.
constexpr int kModemGuardMs = 100;
constexpr double kToolGuardSeconds = 0.2;

// Clears the serial, TCP and modem boxes on the shared dialog. The next
// CurrentConnectionSettings() then names no transport, and OpenPort() fails without showing any
// prompt.
void untickAllTransports() {
    Properties().ckEnableSerial->setChecked(false);
    Properties().ckEnableTCP->setChecked(false);
    Properties().ckEnableModem->setChecked(false);
}

// Reads until the count has stopped growing for a moment.
QByteArray readWhenQuiet(PortChannel& channel, int atLeast) {
    // The result of WaitUntil is not checked. If atLeast bytes never arrive, the settle loop below
    // still runs, and GetData returns whatever came.
    WaitUntil([&] { return channel.InBufferCount() >= atLeast; });
    // -1 never equals a count, so the loop body always runs at least once.
    int seen = -1;
    // Stops once two readings in a row agree. For example, 40 then 48 then 48 ends after two 50 ms
    // pauses.
    while (channel.InBufferCount() != seen) {
        seen = channel.InBufferCount();
        QTest::qWait(50);
    }
    return channel.GetData();
}

} // namespace

// With no transport ticked, OpenPort fails with no prompt, sent frames reach neither the input
// buffer nor the simulator, and ClosePort leaves the serial port shut.
void PortChannelTest::noTransportMeansNoTraffic() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    untickAllTransports();
    // Script collects the prompts shown while it exists, so an empty list proves OpenPort gave no
    // message.
    Prompts::Script script;
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(!channel.OpenPort());
    QVERIFY(script.shown().isEmpty());
    channel.SendData(MontaComando(1, 17, 1, Vetor(1), false));
    QCOMPARE(channel.InBufferCount(), 0);
    QVERIFY(channel.GetData().isEmpty());
    channel.ClosePort();
    // Gives the pty time to deliver any stray bytes before the simulator's frame count is read.
    QTest::qWait(100);
    QVERIFY(!channel.serialPort().isOpen());
    QCOMPARE(unit.simulator().receivedFrames().size(), 0);
}

// Over TCP, OpenPort only starts the connect and returns true at once. The socket reaches
// kConnected only after the event loop runs inside WaitUntil.
void PortChannelTest::tcpOpenReturnsBeforeTheServerAccepts() {
    SimulatorFixture unit;
    QVERIFY2(unit.startTcp(), qPrintable(unit.errorString()));
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QVERIFY(channel.socket().state() != Socket::kConnected); // no event served yet
    QVERIFY(WaitUntil([&] { return channel.socket().state() == Socket::kConnected; }));
    channel.ClosePort();
    // ClosePort brings the socket to kClosed straight away, with no wait needed.
    QCOMPARE(channel.socket().state(), Socket::kClosed);
}

// When COM1 maps to a path that does not exist, OpenPort fails and shows exactly one prompt. Its
// text names both the COM number and the device path.
void PortChannelTest::missingPortShowsItsFailureTitledQuellmar() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    const QString missing = QStringLiteral("/dev/quellmar-no-such-port");
    // Points COM1, the port selected when nothing is changed, at the missing path, so OpenPort
    // tries that path.
    SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Ports"),
                               QStringLiteral("COM1"), missing);
    Prompts::Script script;
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(!channel.OpenPort());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].title, QStringLiteral("Quellmar"));
    QCOMPARE(script.shown()[0].text, QStringLiteral("A porta COM1 (%1) não existe.").arg(missing));
    QVERIFY(!channel.serialPort().isOpen());
}

// Index 2 selects COM3, because the combo starts with COM1 at index 0. COM3 is mapped to the pty.
// The open port then reports comm number 3 and the settings text speed,n,8,1.
void PortChannelTest::serialOpenAppliesPortAndLineSettings() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    SettingsStore::SaveSetting(QStringLiteral("Quellmar"), QStringLiteral("Ports"),
                               QStringLiteral("COM3"), unit.ptyPath());
    Properties().cboPort->setCurrentIndex(2);
    Properties().cboSpeed->setCurrentText(QStringLiteral("115200"));
    Prompts::Script script;
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QCOMPARE(channel.serialPort().commPort(), 3);
    // Only the speed comes from the box here. Parity, data bits and stop bits stay at n,8,1.
    QCOMPARE(channel.serialPort().settings(), QStringLiteral("115200,n,8,1"));
    QVERIFY(channel.serialPort().isOpen());

    // Again on the open port: the settings are applied anew, the port is not reopened.
    Properties().cboSpeed->setCurrentText(QStringLiteral("19200"));
    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QCOMPARE(channel.serialPort().settings(), QStringLiteral("19200,n,8,1"));
    QVERIFY(channel.serialPort().isOpen());
    // Neither open, including the second one on an already open port, showed a prompt.
    QVERIFY(script.shown().isEmpty());
    channel.ClosePort();
    QVERIFY(!channel.serialPort().isOpen());
}

// AddTransportRows fills the transport column that zeroBytesArriveIntact fetches.
void PortChannelTest::zeroBytesArriveIntact_data() {
    AddTransportRows();
}

void PortChannelTest::zeroBytesArriveIntact() {
    QFETCH(QString, transport);
    SimulatorFixture unit;
    QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
    // A status of 37 NUL bytes makes the unit's reply carry at least that many zeros, which is
    // checked after the send.
    unit.unit().status = QByteArray(37, '\0');
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    // Only TCP needs this wait: the pty is ready when OpenPort returns, while the socket connects
    // later.
    if (transport == QLatin1String("tcp"))
        QVERIFY(WaitUntil([&] { return channel.socket().state() == Socket::kConnected; }));
    channel.SendData(MontaComando(1, 65, 1, Vetor(63), false));
    QVERIFY(WaitUntil([&] { return unit.simulator().sentFrames().size() == 1; }));
    // The simulator's own record of the bytes it wrote is the expected value. The comparison
    // therefore proves the channel dropped or changed no byte, NULs included.
    const QByteArray expected = unit.simulator().sentFrames().first().wire;
    QVERIFY(expected.count('\0') >= 37);

    // readWhenQuiet waits for at least expected.size() bytes and then until the count settles, so
    // extra trailing bytes would still fail the comparison.
    QCOMPARE(readWhenQuiet(channel, expected.size()), expected);
    channel.ClosePort();
}

// With the modem ticked, OpenPort asks once for a number, then dials AT and ATDT plus that number.
// The call outlives ClosePort, so a second channel reuses it without asking or dialling.
void PortChannelTest::modemDialogueDialsTheNumberTyped() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    unit.useModem();
    unit.simulator().modem().guardMs = kModemGuardMs;
    Modem().guardSeconds = kToolGuardSeconds;
    Prompts::Script script;
    // Sets the text the input prompt will return.
    script.text(QStringLiteral("5551234"));
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QVERIFY(unit.simulator().modemConnected());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].kind, Prompts::Kind::Input);
    QCOMPARE(script.shown()[0].text, QStringLiteral("Digite o numero do telefone a ser conectado"));

    // The traffic goes over the modem's line; closing the channel leaves the line connected.
    channel.SendData(MontaComando(1, 17, 1, Vetor(1), false));
    QVERIFY(WaitUntil([&] { return unit.simulator().receivedCount(17) == 1; }));
    channel.ClosePort();
    // Modem() holds the shared line, which stays connected even though this channel's serial port
    // is closed.
    QVERIFY(Modem().isConnected());
    QVERIFY(!channel.serialPort().isOpen());

    // Another window's channel uses the same call: no number asked, nothing dialled.
    PortChannel other(PortChannelOptions::PollingWindow());
    other.Use(CurrentConnectionSettings());
    QVERIFY(other.OpenPort());
    other.SendData(MontaComando(1, 17, 1, Vetor(1), false));
    QVERIFY(WaitUntil([&] { return unit.simulator().receivedCount(17) == 2; }));
    QCOMPARE(script.shown().size(), 1);
    // Across both channels the modem received exactly these two commands, in this order, so the
    // second open did not dial.
    QCOMPARE(unit.simulator().modem().commands(), (QByteArrayList{"AT", "ATDT5551234"}));

    // After EndSession the simulator reports no modem connection.
    Modem().EndSession();
    QVERIFY(!unit.simulator().modemConnected());
}

// With no answer given to the input prompt, OpenPort fails and the simulated modem is never
// connected.
void PortChannelTest::modemCancelledNumberDialsNothing() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    unit.useModem();
    Prompts::Script script; // the input box is cancelled
    PortChannel channel(PortChannelOptions::CommandRunner());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(!channel.OpenPort());
    // Gives any stray modem traffic time to arrive before the simulator is checked.
    QTest::qWait(100);
    QVERIFY(!unit.simulator().modemConnected());
    QCOMPARE(channel.InBufferCount(), 0); // the modem was never spoken to
}

// With Debugger options, OpenPort connects the socket set through SetMainWindowSocket while the
// channel's own socket stays kClosed, and ClosePort closes the main socket.
void PortChannelTest::debuggerOpensTheMainWindowSocket() {
    SimulatorFixture unit;
    QVERIFY2(unit.startTcp(), qPrintable(unit.errorString()));
    Socket mainSocket;
    SetMainWindowSocket(&mainSocket);
    PortChannel channel(PortChannelOptions::Debugger());

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QVERIFY(WaitUntil([&] { return mainSocket.state() == Socket::kConnected; }));
    QCOMPARE(channel.socket().state(), Socket::kClosed);
    channel.ClosePort();
    QCOMPARE(mainSocket.state(), Socket::kClosed);
    // Clears the registered pointer before mainSocket leaves scope, so no dangling pointer is left
    // behind.
    SetMainWindowSocket(nullptr);
}

// The debugger reacts to arriving text, so its channel tells of arrivals on
// the main window's socket too.
void PortChannelTest::debuggerHearsArrivalsOnTheMainWindowSocket() {
    SimulatorFixture unit;
    QVERIFY2(unit.startTcp(), qPrintable(unit.errorString()));
    Socket mainSocket;
    SetMainWindowSocket(&mainSocket);
    PortChannel channel(PortChannelOptions::Debugger());
    int arrivals = 0;
    // Counts the channel's readyRead signals, declared on Transport, although the bytes arrive on
    // mainSocket.
    connect(&channel, &Transport::readyRead, [&] { ++arrivals; });

    channel.Use(CurrentConnectionSettings());
    QVERIFY(channel.OpenPort());
    QVERIFY(WaitUntil([&] { return mainSocket.state() == Socket::kConnected; }));
    channel.SendData(MontaComando(1, 17, 1, Vetor(1), false));
    QVERIFY(WaitUntil([&] { return arrivals > 0; }));
    // The arrived bytes also land in the channel's input buffer, not only in the signal.
    QVERIFY(channel.InBufferCount() > 0);
    channel.ClosePort();
    SetMainWindowSocket(nullptr);
}

// AttachMainWindowPortEvents wires a serial port and a socket to one UnitWaitState. An arrival on
// either one sets lastArrival to a non-zero value, and a dropped TCP connection ends with the
// socket kClosed.
void PortChannelTest::mainWindowEventsRecordArrivalsAndCloseOnError() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // The simulator serves the pty and also listens on TCP, so each path can be fed in turn.
    QVERIFY(unit.simulator().listenTcp());
    SerialPort port;
    Socket socket;
    UnitWaitState state;
    AttachMainWindowPortEvents(port, socket, state);

    port.open(); // COM1, the pty
    QVERIFY(unit.writeToTool("x"));
    QVERIFY(WaitUntil([&] { return state.lastArrival != 0.0; }));

    // Reset so the next wait can only pass on a socket arrival, not on the earlier serial one.
    state.lastArrival = 0.0;
    socket.connectTo(QStringLiteral("127.0.0.1"), QString::number(unit.tcpPort()));
    QVERIFY(WaitUntil([&] { return socket.state() == Socket::kConnected; }));
    socket.sendData(MontaComando(1, 17, 1, Vetor(1), false));
    QVERIFY(WaitUntil([&] { return state.lastArrival != 0.0; }));
    // The server side drops the connection; the attached handler alone must bring the socket to
    // kClosed.
    unit.simulator().dropConnection();
    QVERIFY(WaitUntil([&] { return socket.state() == Socket::kClosed; }));
    port.close();
}

QTEST_MAIN(PortChannelTest)
#include "tst_portchannel.moc"
