/*
 * Accepts TCP connections one client at a time. Each new connection closes the previous client, is
 * wrapped in a DeviceEndpoint that deletes itself on disconnect, and is announced to the
 * simulator.
 */
#include "TcpListener.h"

#include "DeviceEndpoint.h"

#include <QTcpSocket>

namespace sim {

TcpListener::TcpListener(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpListener::accept);
}

bool TcpListener::listen(const QHostAddress& address, quint16 port) {
    return m_server.listen(address, port);
}

void TcpListener::dropClient() {
    if (m_client)
        m_client->close();
}

void TcpListener::accept() {
    // All pending connections are drained; when several arrive together, only the last stays
    // connected.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        dropClient();
        auto* client = new DeviceEndpoint(socket, this);
        connect(socket, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        m_client = client;
        emit clientConnected(client);
    }
}

} // namespace sim
