#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

namespace sim {

class Endpoint;

// The relay's side of the TCP connection: one client at a time; a new
// connection replaces the old one.
class TcpListener : public QObject {
    Q_OBJECT
public:
    explicit TcpListener(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    Endpoint* client() const { return m_client; }
    void dropClient();

signals:
    void clientConnected(sim::Endpoint* client);

private:
    void accept();

    QTcpServer m_server;
    QPointer<Endpoint> m_client;
};

} // namespace sim
