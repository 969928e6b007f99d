#pragma once
#include "ConnectionSettings.h"
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

class Socket;
struct PortChannelOptions;

// One way a window's channel reaches the unit.  The channel picks one when it
// is opened and then calls only through it.
class ChannelLine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when ready for traffic.  A port or socket that refuses throws its Failure.
    virtual bool Open(const ConnectionSettings& settings) = 0;
    virtual void Close() = 0;
    virtual void Send(const QByteArray& bytes) = 0;
    virtual QByteArray Read() = 0;
    virtual int InCount() = 0;
    virtual int OutCount() { return 0; }
    virtual void Discard() = 0;
    // Still able to carry traffic: not closed, not lost since it was opened.
    virtual bool IsOpen() = 0;
    // What went wrong with the line since it was opened that nobody was told
    // (a relay that refused the connection); empty when nothing did.
    virtual QString Fault() const { return {}; }

signals:
    void received();
    // The line went away.  report: what to tell the operator (empty when the
    // line has told already).
    void lost(const QString& report);
};

// No transport ticked: nothing opens, nothing goes out, nothing comes in.
class NoLine : public ChannelLine {
    Q_OBJECT
public:
    using ChannelLine::ChannelLine;
    bool Open(const ConnectionSettings&) override { return false; }
    void Close() override {}
    void Send(const QByteArray&) override {}
    QByteArray Read() override { return {}; }
    int InCount() override { return 0; }
    void Discard() override {}
    bool IsOpen() override { return false; }
};

// The window's own serial port.  Once the device has gone away nothing more
// is written to it until it is opened again.
class SerialLine : public ChannelLine {
    Q_OBJECT
public:
    SerialLine(SerialPort& port, const PortChannelOptions& options, QObject* parent = nullptr);
    bool Open(const ConnectionSettings& settings) override;
    void Close() override;
    void Send(const QByteArray& bytes) override;
    QByteArray Read() override;
    int InCount() override;
    int OutCount() override;
    void Discard() override;
    bool IsOpen() override;

private:
    SerialPort& m_port;
    bool m_setsLineSettings;
    bool m_closesBeforeReconfiguring;
    SerialPort::InputMode m_inputMode;
    bool m_lost = false;
};

// A TCP connection to the relay, on the socket the channel names when it opens
// (the debugger's is the main window's).
class TcpLine : public ChannelLine {
    Q_OBJECT
public:
    TcpLine(std::function<Socket&()> socket, bool closesBeforeConnecting,
            QObject* parent = nullptr);
    bool Open(const ConnectionSettings& settings) override;
    void Close() override;
    void Send(const QByteArray& bytes) override;
    QByteArray Read() override;
    int InCount() override;
    void Discard() override;
    bool IsOpen() override;
    QString Fault() const override { return m_fault; }

private:
    std::function<Socket&()> m_socketOf;
    bool m_closesBeforeConnecting;
    Socket* m_socket = nullptr;
    QMetaObject::Connection m_arrivals;
    QMetaObject::Connection m_closed;
    QString m_address; // host:port, for the log
    QMetaObject::Connection m_errors;
    QString m_fault;
};

// The program's one modem line (ModemLine), dialled when not connected; the
// channel never hangs it up.
class ModemLink : public ChannelLine {
    Q_OBJECT
public:
    ModemLink(bool waitsFirst, QObject* parent = nullptr);
    void setAbortCheck(std::function<bool()> check) { m_abortCheck = std::move(check); }
    bool Open(const ConnectionSettings& settings) override;
    void Close() override {}
    void Send(const QByteArray& bytes) override;
    QByteArray Read() override;
    int InCount() override;
    int OutCount() override;
    void Discard() override;
    bool IsOpen() override;

private:
    bool m_waitsFirst;
    std::function<bool()> m_abortCheck;
};
