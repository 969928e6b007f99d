#pragma once

#include "sim/FrameReceiver.h"
#include "sim/Simulator.h"

#include <QIODevice>
#include <QObject>

#include <memory>

// The tool's end of a line to the simulator: a QSerialPort on the slave of a
// pty, or a QTcpSocket on loopback. It keeps everything it receives.
class TestLine : public QObject {
    Q_OBJECT
public:
    // transport: "pty" or "tcp". Null when the line cannot be opened.
    static std::unique_ptr<TestLine> open(sim::Simulator& simulator, const QString& transport);
    static std::unique_ptr<TestLine> openSerial(const QString& path);
    static std::unique_ptr<TestLine> openTcp(quint16 port);

    void write(const QByteArray& bytes) { m_device->write(bytes); }
    bool waitForBytes(qsizetype count);
    bool waitForText(const QByteArray& text);
    bool waitUntilClosed();
    void close() { m_device->close(); }

    QByteArray received;
    int reads = 0; // how many pieces the bytes came in

private:
    explicit TestLine(QIODevice* device);

    std::unique_ptr<QIODevice> m_device;
};

// A request as the tool sends it, built by the simulator's own encoder
// (which the codec tests pin to known byte vectors).
QByteArray request(quint16 id, quint8 code, const QByteArray& payload);

// The frames in a byte stream, through the simulator's receiver.
QList<sim::Frame> framesIn(const QByteArray& bytes);
