/*
 * Opens the test's end of a line to the simulator, a QSerialPort on a pty or a QTcpSocket on
 * loopback, and gathers every byte received so the wait helpers can poll it.
 */
#include "TestLine.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>

namespace {
constexpr int kTimeoutMs = 3000;
} // namespace

TestLine::TestLine(QIODevice* device) : m_device(device) {
    // Each readyRead appends to received and counts one piece in reads; the waits below only look
    // at received.
    connect(device, &QIODevice::readyRead, this, [this] {
        received += m_device->readAll();
        ++reads;
    });
}

std::unique_ptr<TestLine> TestLine::open(sim::Simulator& simulator, const QString& transport) {
    if (transport == QLatin1String("pty"))
        return openSerial(simulator.openPty());
    // Listens only when the simulator has no TCP port yet; if listening fails, no line is
    // returned.
    if (simulator.tcpPort() == 0 && !simulator.listenTcp())
        return nullptr;
    return openTcp(simulator.tcpPort());
}

std::unique_ptr<TestLine> TestLine::openSerial(const QString& path) {
    auto* port = new QSerialPort(path);
    // The line takes ownership before open, so the port is freed on the null returns too.
    std::unique_ptr<TestLine> line(new TestLine(port));
    // An empty path means the simulator gave no pty.
    if (path.isEmpty() || !port->open(QIODevice::ReadWrite))
        return nullptr;
    return line;
}

std::unique_ptr<TestLine> TestLine::openTcp(quint16 port) {
    auto* socket = new QTcpSocket;
    std::unique_ptr<TestLine> line(new TestLine(socket));
    socket->connectToHost(QHostAddress::LocalHost, port);
    // qWaitFor runs the event loop so the connection can complete; after three seconds without
    // one, the socket is dropped.
    if (!QTest::qWaitFor([socket] { return socket->state() == QTcpSocket::ConnectedState; },
                         kTimeoutMs))
        return nullptr;
    return line;
}

bool TestLine::waitForBytes(qsizetype count) {
    // At least count bytes; more may already have arrived.
    return QTest::qWaitFor([&] { return received.size() >= count; }, kTimeoutMs);
}

bool TestLine::waitForText(const QByteArray& text) {
    return QTest::qWaitFor([&] { return received.contains(text); }, kTimeoutMs);
}

bool TestLine::waitUntilClosed() {
    auto* socket = qobject_cast<QTcpSocket*>(m_device.get());
    // Only a TCP line can report closing; a serial line returns false at once.
    return socket &&
           QTest::qWaitFor([socket] { return socket->state() == QTcpSocket::UnconnectedState; },
                           kTimeoutMs);
}

QByteArray request(quint16 id, quint8 code, const QByteArray& payload) {
    return sim::encodeFrame(id, code, payload).wire;
}

QList<sim::Frame> framesIn(const QByteArray& bytes) {
    sim::FrameReceiver receiver;
    receiver.feed(bytes);
    QList<sim::Frame> frames;
    // Drains every frame the receiver yields from the whole input.
    while (const auto frame = receiver.next())
        frames << *frame;
    return frames;
}
