/*
 * Exercises SerialPort against a COM-to-device map kept in SettingsStore and against
 * pseudo-terminal pairs. It covers parsing and read-back of line settings, the COM number range,
 * device lookup, bytes and code-page text in both directions, and how failed opens and lost
 * devices are reported through Failure and lineFailed. Each test maps a COM number with mapCom
 * before setCommPort and open, because open finds the device through the store. The master side of
 * each pty is read with readMaster.
 */
#include "link/Failure.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include "sim/PtyPair.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Stores the device path for COM<number> under the Ports section, where DevicePathFor looks.
// Mapping the same number again replaces the earlier path.
void mapCom(int number, const QString& path) {
    SettingsStore::SaveSetting("Quellmar", "Ports", QStringLiteral("COM%1").arg(number), path);
}

// Makes the master fd non-blocking so read returns at once, then gathers bytes until wanted have
// arrived or 3 s have passed. A shorter result makes the caller's comparison fail rather than
// hang.
QByteArray readMaster(int fd, int wanted) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray got;
    QDeadlineTimer deadline(3000);
    while (got.size() < wanted && !deadline.hasExpired()) {
        char buf[512];
        // When the read returns 0 or fails with no data yet, the loop waits 5 ms with events
        // processed and tries again.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            QTest::qWait(5);
    }
    return got;
}

// All 256 byte values in order, starting with 0x00, so any lost, doubled or changed byte shows up
// in a comparison.
QByteArray allByteValues() {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

} // namespace

class tst_SerialPort : public QObject {
    Q_OBJECT
private slots:
    void lineSettings_data() {
        QTest::addColumn<QString>("text");
        // An empty readBack means setSettings must throw Failure.
        QTest::addColumn<QString>("readBack"); // empty: rejected
        QTest::newRow("default") << "9600,n,8,1"
                                 << "9600,n,8,1";
        // The parity letter is accepted in either case and is read back in lower case.
        QTest::newRow("upper-case parity reads back lower") << "19200,E,8,2"
                                                            << "19200,e,8,2";
        QTest::newRow("one and a half stop bits") << "9600,o,8,1.5"
                                                  << "9600,o,8,1.5";
        QTest::newRow("no speed") << ",N,8,2"
                                  << "";
        QTest::newRow("no parity") << "9600,,8,2"
                                   << "";
        QTest::newRow("three fields") << "9600,n,8"
                                      << "";
        QTest::newRow("odd stop bits") << "9600,n,8,3"
                                       << "";
    }
    void lineSettings() {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        SerialPort port;
        try {
            port.setSettings(text);
            QCOMPARE(port.settings(), readBack);
        } catch (const Failure& f) {
            QVERIFY2(readBack.isEmpty(), qPrintable(f.description()));
            // A rejected string leaves the settings the port had before, here the default.
            QCOMPARE(port.settings(), QStringLiteral("9600,n,8,1"));
        }
    }

    void portNumberRange() {
        SerialPort port;
        // Only 1 to 16 are accepted; 0 and 17 throw.
        QVERIFY_THROWS_EXCEPTION(Failure, port.setCommPort(0));
        QVERIFY_THROWS_EXCEPTION(Failure, port.setCommPort(17));
        port.setCommPort(16);
        QCOMPARE(port.commPort(), 16);
    }

    void devicePathComesFromTheStore() {
        // With no stored mapping, COM n maps to /dev/ttyS(n-1), so 12 gives /dev/ttyS11.
        QCOMPARE(SerialPort::DevicePathFor(12), QStringLiteral("/dev/ttyS11"));
        mapCom(12, "/dev/ttyUSB0");
        QCOMPARE(SerialPort::DevicePathFor(12), QStringLiteral("/dev/ttyUSB0"));
    }

    void missingPortSaysWhichDevice() {
        mapCom(9, "/dev/quellmar-no-such-device");
        SerialPort port;
        port.setCommPort(9);
        try {
            port.open();
            QFAIL("a missing device opened");
        } catch (const Failure& f) {
            QCOMPARE(f.description(),
                     QStringLiteral("A porta COM9 (/dev/quellmar-no-such-device) não existe."));
        }
        // A failed open leaves the port closed.
        QVERIFY(!port.isOpen());
    }

    // Every byte value crosses a real pty both ways, 0x00 included.
    void bytesBothWaysOverAPty() {
        sim::PtyPair pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        mapCom(3, pty.slavePath());
        SerialPort port;
        port.setCommPort(3);
        port.open();
        QVERIFY(port.isOpen());

        port.write(allByteValues());
        // Waits until the out buffer is empty, so all 256 bytes have left the port before the
        // master is read.
        QTRY_COMPARE(port.outBufferCount(), 0);
        QCOMPARE(readMaster(pty.masterFd(), 256), allByteValues());

        QSignalSpy received(&port, &SerialPort::received);
        QCOMPARE(::write(pty.masterFd(), allByteValues().constData(), 256), ssize_t(256));
        // The polling runs the event loop, which lets the port fill its in buffer. received may
        // fire once or several times as pieces arrive.
        QTRY_COMPARE(port.inBufferCount(), 256);
        QVERIFY(received.count() > 0);
        QCOMPARE(port.readAll(), allByteValues());
        // readAll empties the in buffer.
        QCOMPARE(port.inBufferCount(), 0);
    }

    void textIsSentInTheUnitsCodePage() {
        sim::PtyPair pty;
        mapCom(4, pty.slavePath());
        SerialPort port;
        port.setCommPort(4);
        port.open();
        // In Windows-1252 the euro sign is the single byte 0x80, and 0xE7 on the way back becomes
        // ç.
        port.write(QStringLiteral("AT€"));
        QCOMPARE(readMaster(pty.masterFd(), 3), QByteArray("AT\x80"));
        ::write(pty.masterFd(), "OK\xe7", 3);
        QTRY_COMPARE(port.inBufferCount(), 3);
        QCOMPARE(port.readAllText(), QStringLiteral("OKç"));
    }

    // The far end goes away while the port is open: the port closes and says so
    // once, however many read errors follow; it opens again when the device is back.
    void vanishedDeviceIsToldOnce() {
        auto pty = std::make_unique<sim::PtyPair>();
        const QString path = pty->slavePath();
        mapCom(6, path);
        SerialPort port;
        port.setCommPort(6);
        port.open();
        QSignalSpy failed(&port, &SerialPort::lineFailed);

        // Destroying the pair closes the master, so reads on the slave start failing.
        pty.reset();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(),
                 QStringLiteral("A porta COM6 (%1) foi desconectada.").arg(path));
        QVERIFY(!port.isOpen());
        // Lets any further read errors arrive; the signal count must still be 1.
        QTest::qWait(200);
        QCOMPARE(failed.count(), 1);

        sim::PtyPair back;
        // The new pty has a different slave path, so COM6 is mapped again. open resolves the path
        // afresh.
        mapCom(6, back.slavePath());
        port.open();
        QVERIFY(port.isOpen());
    }

    // Opened through a stable name, the port holds the real tty (its lock file
    // is the one other programs look for) and its messages name both.
    void stableNameOpensTheRealDevice() {
        auto pty = std::make_unique<sim::PtyPair>();
        const QString real = pty->slavePath();
        QTemporaryDir byId;
        const QString link = byId.filePath("usb-FTDI_FT232R_USB_UART_A10K3QX2-if00-port0");
        QVERIFY(QFile::link(real, link));
        mapCom(7, link);
        mapCom(8, real);
        SerialPort port;
        port.setCommPort(7);
        port.open();
        SerialPort other;
        other.setCommPort(8);
        // COM8 is the same tty under its real name. Its open throws because COM7, opened through
        // the link, already holds that tty.
        QVERIFY_THROWS_EXCEPTION(Failure, other.open());

        QSignalSpy failed(&port, &SerialPort::lineFailed);
        pty.reset();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(),
                 QStringLiteral("A porta COM7 (%1 → %2) foi desconectada.").arg(link, real));
    }

    // The kernel refuses parity on a pty: opening says so instead of pretending.
    void refusedLineSettingsFailTheOpen() {
        sim::PtyPair pty;
        mapCom(5, pty.slavePath());
        SerialPort port;
        port.setCommPort(5);
        // Parsing accepts even parity; the refusal only comes at open, when the pty rejects it.
        port.setSettings("9600,e,8,1");
        QVERIFY_THROWS_EXCEPTION(Failure, port.open());
        QVERIFY(!port.isOpen());
    }
};

QTEST_GUILESS_MAIN(tst_SerialPort)
#include "tst_serialport.moc"
