#pragma once
#include <QByteArray>
#include <QObject>

// The line one command talks over to the unit: serial port, TCP relay or
// dial-up modem, chosen once when the command opens it.  The runners only
// call through this interface, so a scripted line can stand in for a test.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the line is ready for traffic (TCP: the connection has been
    // requested).  A failure has been shown to the operator.
    virtual bool OpenPort() = 0;
    virtual void ClosePort() = 0;
    virtual void SendData(const QByteArray& frame) = 0;
    // Bytes received and not yet read.
    virtual int InBufferCount() = 0;
    // Everything received so far, in arrival order, removed from the line.
    virtual QByteArray GetData() = 0;
    // Drops whatever waits unread.
    virtual void DiscardInput() = 0;
    // What went wrong with the line since it was opened that nobody was told
    // (a relay that refused the connection); empty when nothing did.
    virtual QString LineFault() const { return {}; }

signals:
    // Bytes arrived (more may follow in the same reply).
    void readyRead();
    // The line went away (device gone, carrier lost): it has been reported,
    // and whatever runs on it has failed.
    void lineLost();
};
