/*
 * Checks Socket against a QTcpServer on loopback. It covers the asynchronous connect, bytes
 * including 0x00 in both directions, and the receive count that getData drains. It also covers a
 * refused connection reported through errorOccurred, and port text that throws Failure.
 */
#include "link/Failure.h"
#include "platform/Socket.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class tst_Socket : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWaysOnLoopback() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Socket socket;
        QCOMPARE(socket.state(), Socket::kClosed);
        socket.connectTo("127.0.0.1", QString::number(server.serverPort()));
        // connectTo returns before the connection is made; kConnected is only reached once the
        // event loop runs.
        QVERIFY(socket.state() != Socket::kConnected); // the request completes later
        QTRY_COMPARE(socket.state(), Socket::kConnected);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();

        // The zero byte in the middle checks that nothing stops at NUL. The length is given
        // explicitly because a char* alone would stop there.
        socket.sendData(QByteArray("\x7e\x00\x7f", 3));
        QTRY_COMPARE(peer->bytesAvailable(), qint64(3));
        QCOMPARE(peer->readAll(), QByteArray("\x7e\x00\x7f", 3));

        QSignalSpy arrival(&socket, &Socket::dataArrival);
        peer->write(QByteArray("\x01\x00\x02", 3));
        QTRY_COMPARE(socket.bytesReceived(), 3);
        QVERIFY(arrival.count() > 0);
        QCOMPARE(socket.getData(), QByteArray("\x01\x00\x02", 3));
        // getData hands over what was received and resets the count to zero.
        QCOMPARE(socket.bytesReceived(), 0);

        socket.close();
        QCOMPARE(socket.state(), Socket::kClosed);
    }

    void refusedConnectionIsReported() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString port = QString::number(server.serverPort());
        // Closing the server leaves a port number that nothing listens on, so the connect is
        // refused.
        server.close();
        Socket socket;
        QSignalSpy error(&socket, &Socket::errorOccurred);
        socket.connectTo("127.0.0.1", port);
        QTRY_VERIFY(error.count() > 0);
        QCOMPARE(socket.state(), Socket::kClosed);
        // Sending after the failed connect throws.
        QVERIFY_THROWS_EXCEPTION(Failure, socket.sendData("x"));
    }

    void badPortTextFails_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
        // The rows cover empty text, letters and both ends out of range, so only 1 to 65535 can
        // pass.
        QTest::newRow("too big") << "65536";
    }
    void badPortTextFails() {
        QFETCH(QString, port);
        Socket socket;
        QVERIFY_THROWS_EXCEPTION(Failure, socket.connectTo("127.0.0.1", port));
    }
};

QTEST_GUILESS_MAIN(tst_Socket)
#include "tst_socket.moc"
