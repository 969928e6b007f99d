/*
 * Wraps a QTcpSocket for the windows: its states become the numbers they test, and its signals are
 * forwarded with byte counts and error texts. Closes made by this side pass through abortOwn,
 * which raises m_closingOwn while the socket aborts. The disconnected handler checks that flag, so
 * only closes started by the far end emit closedByPeer.
 */
#include "Socket.h"

#include "link/Failure.h"

#include <QTcpSocket>

Socket::Socket(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this)) {
    connect(m_socket, &QTcpSocket::connected, this, &Socket::connected);
    // abort can report disconnected while m_closingOwn is still raised, so this side's own closes
    // do not reach closedByPeer.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closingOwn)
            emit closedByPeer();
    });
    connect(m_socket, &QTcpSocket::readyRead, this,
            [this] { emit dataArrival(static_cast<int>(m_socket->bytesAvailable())); });
    // The number is Qt's SocketError value, so the header's kRefused, kHostNotFound and kTimedOut
    // match Qt's refused, host-not-found and timeout codes.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        emit errorOccurred(static_cast<int>(e), m_socket->errorString());
    });
}

int Socket::state() const {
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
        return 4;
    case QAbstractSocket::ConnectingState:
        return 6;
    case QAbstractSocket::ConnectedState:
        return kConnected;
    case QAbstractSocket::ClosingState:
        return 8;
    default:
        return kClosed;
    }
}

// Both checks come before abortOwn, so a bad port or host throws without dropping a connection
// that is up. The port " 23 " gives 23; "0" or "70000" is refused.
void Socket::connectTo(const QString& host, const QString& port) {
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > 65535)
        throw Failure(FailureNumber::InvalidPropertyValue,
                      QStringLiteral("Porta de serviço inválida: \"%1\"").arg(port));
    if (host.trimmed().isEmpty())
        throw Failure(FailureNumber::InvalidPropertyValue, QStringLiteral("Informe o IP do host."));
    abortOwn();
    m_socket->connectToHost(host.trimmed(), static_cast<quint16>(number));
}

int Socket::bytesReceived() const {
    return static_cast<int>(m_socket->bytesAvailable());
}

QByteArray Socket::getData() {
    return m_socket->readAll();
}

// Only a connected socket accepts data; one that is connecting or resolving throws as well.
void Socket::sendData(const QByteArray& bytes) {
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw Failure(FailureNumber::InvalidCall,
                      QStringLiteral("Wrong protocol or connection state for the requested "
                                     "transaction or request"));
    m_socket->write(bytes);
}

void Socket::close() {
    abortOwn();
}

void Socket::abortOwn() {
    m_closingOwn = true;
    m_socket->abort();
    m_closingOwn = false;
}
