#pragma once
#include <QObject>
#include <QString>

class QTcpSocket;

// A TCP client socket as the windows use it, with its state counted the way
// the windows test it: 7 connected, 0 closed (6 connecting, 4 resolving, 8 closing).
class Socket : public QObject {
    Q_OBJECT
public:
    static constexpr int kClosed = 0;
    static constexpr int kConnected = 7;
    // The numbers errorOccurred gives for the faults of a connection attempt.
    static constexpr int kRefused = 0;
    static constexpr int kHostNotFound = 2;
    static constexpr int kTimedOut = 5;

    explicit Socket(QObject* parent = nullptr);

    int state() const;
    // Requests a connection; it completes later.  Failure when the port text is no port.
    void connectTo(const QString& host, const QString& port);
    int bytesReceived() const;
    QByteArray getData(); // everything received, removed from the socket
    void sendData(const QByteArray& bytes);
    void close();

signals:
    void connected();
    // The far end closed a connection that was up (not this side's close).
    void closedByPeer();
    void dataArrival(int bytesTotal);
    void errorOccurred(int number, const QString& description);

private:
    // Closes without telling closedByPeer.
    void abortOwn();

    QTcpSocket* m_socket;
    bool m_closingOwn = false;
};
