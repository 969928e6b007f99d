// The simulated unit's parameters: the set a fresh unit holds, and the
// parameter memory that older firmware hands out in parts, laid out from the
// parameters as they were written.
#include "sim/CommandHandlers.h"
#include "sim/UnitState.h"
#include "support/TestBytes.h"

#include <QTest>

namespace {

// The payload of the unit's answer to command 63 with this number.
QByteArray read63(sim::UnitState& unit, int number) {
    const auto reply = sim::handleCommand(unit, 63, Bytes({number}));
    return reply ? reply->payload : QByteArray("<no reply>");
}

// Bytes of a memory part from a frame position on (the part follows the
// acknowledged code at position 6).
QByteArray at(const QByteArray& part, int position, int count) {
    return part.mid(position - 6, count);
}

void write(sim::UnitState& unit, int code, const QByteArray& payload) {
    QVERIFY(sim::handleCommand(unit, quint8(code), payload));
}

// The values a write of every parameter leaves in the unit.
void writeEverything(sim::UnitState& unit) {
    write(unit, 58, Bytes({0x2C, 0x01}));
    write(unit, 18, "4321");
    write(unit, 46, "apn.one");
    write(unit, 72, "apn.two");
    write(unit, 47, "usr1");
    write(unit, 73, "usr2");
    write(unit, 48, "pw1");
    write(unit, 80, "pw2");
    write(unit, 66, "srv1.example.com");
    write(unit, 67, Bytes({0}));
    write(unit, 49, Bytes({10, 1, 2, 3}));
    write(unit, 61, Bytes({10, 4, 5, 6}));
    write(unit, 50, Bytes({0x1F, 0x91}));
    write(unit, 62, Bytes({0x23, 0x84}));
    write(unit, 57, Bytes({42, 0}));
    write(unit, 70, Bytes({1}));
    write(unit, 54, Bytes({2, 2, 7}));
    write(unit, 89, Bytes({1, 12, 90}));
}

QByteArray text(const QByteArray& t) {
    return char(t.size()) + t;
}

} // namespace

class tst_SimMemory : public QObject {
    Q_OBJECT
private slots:
    // A fresh unit answers the parameter reads with the tool's own first-start
    // values and a sample access point and server.
    void freshUnitHoldsAPlausibleSet_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("value"); // after the acknowledged 63
        QTest::newRow("identifier, the one it answers to") << 58 << Bytes({1, 0});
        QTest::newRow("PIN") << 18 << text("6185");
        QTest::newRow("access point") << 46 << text("apn.exemplo.com.br");
        QTest::newRow("no user") << 47 << text("");
        QTest::newRow("server by name") << 66 << text("telemetria.exemplo.com.br");
        QTest::newRow("no second server name") << 67 << text("");
        QTest::newRow("server address") << 49 << Bytes({192, 0, 2, 10});
        QTest::newRow("port 5000, low byte first") << 50 << Bytes({0x88, 0x13});
        QTest::newRow("authentication time") << 57 << Bytes({1, 0});
        QTest::newRow("9600, no parity, no delay") << 54 << Bytes({1, 0, 0});
        QTest::newRow("duty cycle off") << 89 << Bytes({0, 0, 255});
        QTest::newRow("no encryption") << 70 << Bytes({0});
    }
    void freshUnitHoldsAPlausibleSet() {
        QFETCH(int, number);
        QFETCH(QByteArray, value);
        sim::UnitState unit;
        QVERIFY(sim::setFirmwareFromText(unit, "2.3.0.4"));
        QCOMPARE(read63(unit, number).toHex(' '), (Bytes({63}) + value).toHex(' '));
    }

    // Where each written parameter lies in the parts, per layout.
    void memoryPartsHoldWhatWasWritten_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("bytes");
        const struct {
            const char* name;
            const char* firmware;
            int part;
            int position;
            QByteArray bytes;
        } rows[] = {
            {"legacy: new identifier", "2.2.9.20", 0, 7, Bytes({0x2C, 0x01})},
            {"legacy: authentication time", "2.2.9.20", 0, 9, Bytes({42, 0})},
            {"legacy: PIN", "2.2.9.20", 0, 11, text("4321")},
            {"legacy: access point", "2.2.9.20", 0, 16, text("apn.one")},
            {"legacy 2.2.9 b20: user", "2.2.9.20", 0, 46, text("usr1")},
            {"legacy 2.2.9 b20: duty cycle", "2.2.9.20", 0, 56, Bytes({1, 12, 90})},
            {"legacy 2.2.8 b1: no user, no duty cycle", "2.2.8.1", 0, 46, Bytes({0xFF, 0xFF})},
            {"legacy: serial port", "2.2.9.20", 1, 7, Bytes({2, 2, 7})},
            {"legacy: ports low byte first", "2.2.9.20", 1, 10, Bytes({0x91, 0x1F, 0x84, 0x23})},
            {"legacy: addresses", "2.2.8.1", 1, 14, Bytes({10, 1, 2, 3, 10, 4, 5, 6})},
            {"legacy host names: first", "2.2.9.20", 1, 22, text("srv1.example.com")},
            {"legacy host names: empty second", "2.2.9.20", 1, 52, text("")},
            {"legacy: password", "2.2.9.20", 2, 7, text("pw1")},
            {"legacy: encryption", "2.2.9.20", 2, 17, Bytes({1})},
            {"legacy: access point 2", "2.2.9.20", 2, 18, text("apn.two")},
            {"legacy: user 2", "2.2.9.20", 2, 48, text("usr2")},
            {"legacy: password 2", "2.2.9.20", 2, 58, text("pw2")},
            {"22704: no access point in part 0", "2.2.7.4", 0, 16, Bytes({0xFF})},
            {"22704: password in part 1", "2.2.7.4", 1, 22, text("pw1")},
            {"22704: access point in part 2", "2.2.7.4", 2, 7, text("apn.one")},
            {"22704: user in part 3", "2.2.7.4", 3, 7, text("usr1")},
            {"map 20b0: user", "2.3.0.2", 0, 46, text("usr1")},
            {"map 20b0: addresses", "2.3.0.2", 1, 14, Bytes({10, 1, 2, 3, 10, 4, 5, 6})},
            {"map 20b0: signal", "2.3.0.2", 1, 25, Bytes({17})},
            {"map 20b0: encryption, short form", "2.3.0.2", 2, 17, Bytes({1})},
            {"map 20b0: access point 2", "2.3.0.2", 2, 18, text("apn.two")},
            {"map 20b0: user 2 again", "2.3.0.2", 3, 7, text("usr2")},
            {"map 20b0: password 2 again", "2.3.0.2", 3, 37, text("pw2")},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.firmware) << r.part << r.position
                                  << r.bytes;
    }
    void memoryPartsHoldWhatWasWritten() {
        QFETCH(QString, firmware);
        QFETCH(int, part);
        QFETCH(int, position);
        QFETCH(QByteArray, bytes);
        sim::UnitState unit;
        QVERIFY(sim::setFirmwareFromText(unit, firmware));
        writeEverything(unit);

        const QByteArray reply = read63(unit, part);

        QCOMPARE(reply.at(0), char(63));
        QCOMPARE(at(reply, position, int(bytes.size())).toHex(' '), bytes.toHex(' '));
    }

    // A text longer than its place is cut to it, so it never runs into the next one.
    void longTextIsCutToItsPlace() {
        sim::UnitState unit;
        QVERIFY(sim::setFirmwareFromText(unit, "2.2.9.20"));
        write(unit, 48, "abcdefghijklmnop");
        write(unit, 70, Bytes({0}));
        const QByteArray part = read63(unit, 2);
        QCOMPARE(at(part, 7, 10), text("abcdefghi"));
        QCOMPARE(at(part, 17, 1), Bytes({0}));
    }

    // A part set by a test is served as it is.
    void partSetByHandIsServedAsSet() {
        sim::UnitState unit;
        QVERIFY(sim::setFirmwareFromText(unit, "2.2.9.0"));
        unit.memoryParts[1] = "by hand";
        QCOMPARE(read63(unit, 1), QByteArray("?by hand"));
        QCOMPARE(read63(unit, 0).size(), 81);
    }
};

QTEST_GUILESS_MAIN(tst_SimMemory)
#include "tst_simmemory.moc"
