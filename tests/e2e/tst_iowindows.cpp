// The digital I/O and analog input windows against the unit simulator over a
// pty and TCP, driven tick by tick and closed through their own buttons.
#include "app/frmTerminal.h"
#include "connection/ConnectionFlags.h"
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "link/Commands.h"
#include "operations/frmAnalog.h"
#include "operations/frmIO.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/Socket.h"
#include "sim/PtyPair.h"
#include "sim/SimFrame.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int kReadReplySize = 12; // 7E id id FE 03 00 44 in out crc crc 7F
constexpr int kSetReplySize = 10;

std::int16_t UnitOne() {
    return 1;
}

QList<Qt::CheckState> states(const std::array<QCheckBox*, 4>& boxes) {
    QList<Qt::CheckState> out;
    for (const QCheckBox* box : boxes)
        out << box->checkState();
    return out;
}

QList<Qt::CheckState> bits(int mask) {
    QList<Qt::CheckState> out;
    for (int i = 0; i < 4; ++i)
        out << ((mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    return out;
}

// A number as the window shows it, with the default decimal separator.
QString shown(const QString& text) {
    return QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

class tst_IoWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<SimulatorFixture> unit;
    std::unique_ptr<Prompts::Script> prompts;

    void startOn(const QString& transport) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
    }

    // Ticks the I/O window from state 0 until its channel is ready for traffic.
    static bool opened(frmIO& window) {
        window.Timer1_Timer();
        return window.est_estado == 1 && WaitUntil([&] {
                   return window.channel().socket().state() == Socket::kConnected ||
                          window.channel().serialPort().isOpen();
               });
    }

    // One send tick and one receive tick, with the reply in between (taken
    // on its arrival, or waiting for the receive tick).
    static bool cycle(frmIO& window, int replySize, int timeoutMs = SimulatorFixture::kWaitMs) {
        window.Timer1_Timer();
        const bool answered = WaitUntil(
            [&] { return window.b_ReplyTaken || window.channel().InBufferCount() >= replySize; },
            timeoutMs);
        window.Timer1_Timer();
        return answered;
    }

    QList<int> payloadOf(int index) {
        const QByteArray p = unit->simulator().receivedFrames().at(index).payload();
        return {p.begin(), p.end()};
    }

private slots:
    void init() {
        unit = std::make_unique<SimulatorFixture>();
        prompts = std::make_unique<Prompts::Script>();
        IoMissCount() = 0;
    }
    void cleanup() {
        Flags().ignoreAnswer = false;
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", "0");
        prompts.reset();
        unit.reset();
    }

    void ioWindowShowsTheUnitsMasks_data() { AddTransportRows(); }
    void ioWindowShowsTheUnitsMasks() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->unit().inputMask = 0x05;
        unit->unit().outputMask = 0x02;
        frmIO window(UnitOne);
        QVERIFY(opened(window));
        QVERIFY(cycle(window, kReadReplySize));
        QCOMPARE(states(window.ckEntrada), bits(0x05));
        QCOMPARE(states(window.ckSaida), bits(0x02));
        QCOMPARE(payloadOf(0), QList<int>{0});
        QCOMPARE(unit->simulator().receivedFrames().at(0).code(), quint8(68));
        QCOMPARE(prompts->messages(), QStringList());
    }

    void releasingAnOutputSendsTheMask_data() { AddTransportRows(); }
    void releasingAnOutputSendsTheMask() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->unit().outputMask = 0x02;
        frmIO window(UnitOne);
        window.show();
        QVERIFY(opened(window));
        QVERIFY(cycle(window, kReadReplySize));
        QTest::mouseClick(window.ckSaida[2], Qt::LeftButton);
        QVERIFY(window.b_OutputPending);
        QVERIFY(cycle(window, kSetReplySize));
        QCOMPARE(unit->simulator().receivedFrames().at(1).code(), quint8(69));
        QCOMPARE(payloadOf(1), (QList<int>{1, 0x06, 0}));
        QCOMPARE(unit->unit().outputMask, quint8(0x06));
        QVERIFY(!window.b_OutputPending);
        QVERIFY(cycle(window, kReadReplySize));
        QCOMPARE(states(window.ckSaida), bits(0x06));
    }

    // Until the unit confirms the change, its readings leave the outputs alone.
    void readingsKeepAPendingChange() {
        startOn(QStringLiteral("pty"));
        frmIO window(UnitOne);
        window.show();
        QVERIFY(opened(window));
        QTest::mouseClick(window.ckSaida[0], Qt::LeftButton);
        unit->faults().replaceReplies =
            sim::encodeFrame(1, 254, QByteArray("\x44\x00\x00", 3)).wire;
        QVERIFY(cycle(window, kReadReplySize));
        QCOMPARE(states(window.ckSaida), bits(0x01));
        QVERIFY(window.b_OutputPending);
    }

    void thirdMissTurnsEveryBoxGrey() {
        startOn(QStringLiteral("pty"));
        unit->unit().inputMask = 0x0F;
        frmIO window(UnitOne);
        window.show();
        QVERIFY(opened(window));
        QVERIFY(cycle(window, kReadReplySize));
        unit->faults().silent = true;
        constexpr int kSilenceMs = 300;
        for (int miss = 1; miss <= 2; ++miss) {
            QVERIFY(!cycle(window, kReadReplySize, kSilenceMs));
            QCOMPARE(states(window.ckEntrada), bits(0x0F));
        }
        QVERIFY(!cycle(window, kReadReplySize, kSilenceMs));
        const QList<Qt::CheckState> grey(4, Qt::PartiallyChecked);
        QCOMPARE(states(window.ckEntrada), grey);
        QCOMPARE(states(window.ckSaida), grey);

        // A change made on grey boxes sends 0 for every grey box.
        QTest::mouseClick(window.ckSaida[0], Qt::LeftButton);
        unit->faults().silent = false;
        QVERIFY(cycle(window, kSetReplySize));
        QCOMPARE(payloadOf(unit->simulator().receivedFrames().size() - 1),
                 (QList<int>{1, 0x01, 0}));
        QCOMPARE(IoMissCount(), 0);
    }

    // The close box a window manager may still offer ends the window like "Ok".
    void okClosesTheChannelAtTheNextTick_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("closeBox");
        for (const QString& transport : {QStringLiteral("pty"), QStringLiteral("tcp")}) {
            QTest::addRow("%s, Ok", qPrintable(transport)) << transport << false;
            QTest::addRow("%s, close box", qPrintable(transport)) << transport << true;
        }
    }
    void okClosesTheChannelAtTheNextTick() {
        QFETCH(QString, transport);
        QFETCH(bool, closeBox);
        startOn(transport);
        frmIO window(UnitOne);
        window.show();
        QVERIFY(opened(window));
        window.Timer1_Timer(); // a send tick; the reply is never read
        if (closeBox)
            window.close();
        else
            QTest::mouseClick(window.Command1, Qt::LeftButton);
        QVERIFY(window.isVisible());
        window.Timer1_Timer();
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Timer1->isActive());
        QVERIFY(!window.channel().serialPort().isOpen());
        QCOMPARE(window.channel().socket().state(), Socket::kClosed);
    }

    // While open, each window asks the unit from its own timer; once closed,
    // the unit hears nothing more.  Counted at the unit over a few seconds,
    // with generous bounds: the I/O window asks every second tick, the analog
    // window once at load and then every tick.
    void windowsPollWhileOpenOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("atMost");
        QTest::newRow("Entradas e Saídas") << "io" << int(Command::kReadIo) << 1 << 4;
        QTest::newRow("Portas Analógicas") << "analog" << 92 << 2 << 8;
    }
    void windowsPollWhileOpenOnly() {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        startOn(QStringLiteral("tcp"));
        std::unique_ptr<QDialog> window;
        QPushButton* close = nullptr;
        if (kind == "io") {
            auto* io = new frmIO(UnitOne);
            close = io->Command1;
            window.reset(io);
        } else {
            auto* analog = new frmAnalog(UnitOne);
            close = analog->adcClose;
            window.reset(analog);
        }
        constexpr int kOpenMs = 4500;
        QTimer::singleShot(kOpenMs, close, &QPushButton::click);

        window->exec();

        const int whileOpen = unit->simulator().receivedCount(quint8(code));
        QVERIFY2(whileOpen >= atLeast && whileOpen <= atMost,
                 qPrintable(QStringLiteral("%1 requests while open").arg(whileOpen)));
        QTest::qWait(2500);
        QCOMPARE(unit->simulator().receivedCount(quint8(code)), whileOpen);
        QCOMPARE(prompts->messages(), QStringList());
    }

    // A reply arriving in pieces is taken the moment its frame is whole,
    // without the receive tick; "[Runner] TickPacing=1" leaves it to that tick.
    void ioReplyInPiecesIsTakenOnArrival_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("tickPacing");
        for (const QString& transport : {QStringLiteral("pty"), QStringLiteral("tcp")}) {
            QTest::addRow("%s, events", qPrintable(transport)) << transport << false;
            QTest::addRow("%s, ticks", qPrintable(transport)) << transport << true;
        }
    }
    void ioReplyInPiecesIsTakenOnArrival() {
        QFETCH(QString, transport);
        QFETCH(bool, tickPacing);
        startOn(transport);
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", tickPacing ? "1" : "0");
        unit->unit().inputMask = 0x05;
        unit->faults().burstSize = 3;
        unit->faults().burstGapMs = 20;
        frmIO window(UnitOne);
        QVERIFY(opened(window));
        window.Timer1_Timer(); // the send tick
        window.Timer1->stop();
        QVERIFY(WaitUntil([&] {
            return window.b_ReplyTaken || window.channel().InBufferCount() >= kReadReplySize;
        }));
        QCOMPARE(states(window.ckEntrada) == bits(0x05), !tickPacing);
        QCOMPARE(window.b_ReplyTaken, !tickPacing);
        window.Timer1_Timer(); // the receive tick
        QCOMPARE(states(window.ckEntrada), bits(0x05));
        QCOMPARE(IoMissCount(), 0);
        QCOMPARE(unit->simulator().receivedCount(Command::kReadIo), 1);
    }

    // A relay hands the reply over in two pieces further apart than the
    // window's tick: the receive tick that finds half a frame waits for the
    // rest, within the reply time-out (2.5 s here), instead of counting a miss.
    // (Paced by events, the reply is taken the moment it is whole.)
    void ioReplyInPiecesWiderThanATick_data() { AddTransportRows(); }
    void ioReplyInPiecesWiderThanATick() {
        QFETCH(QString, transport);
        startOn(transport);
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", "1");
        Properties().txtWait->setText(QStringLiteral("1"));
        unit->unit().inputMask = 0x05;
        unit->faults().burstSize = 6;
        unit->faults().burstGapMs = 1200;
        frmIO window(UnitOne);
        QVERIFY(opened(window));
        window.Timer1_Timer(); // the send tick
        window.Timer1->stop();
        QVERIFY(WaitUntil([&] { return window.channel().InBufferCount() >= 6; }));
        window.Timer1_Timer(); // the receive tick: half a frame
        QCOMPARE(IoMissCount(), 0);
        QVERIFY(WaitUntil([&] { return window.channel().InBufferCount() > 0; }, 3000));
        window.Timer1_Timer(); // the next tick: the frame is whole
        QCOMPARE(states(window.ckEntrada), bits(0x05));
        QCOMPARE(IoMissCount(), 0);
        QCOMPARE(unit->simulator().receivedCount(Command::kReadIo), 1);
    }

    // A serial device pulled while the window polls: reported once, and the
    // window ends as "Ok" ends it instead of polling a line that is gone.
    void ioWindowEndsWhenItsLineIsLost() {
        startOn(QStringLiteral("pty"));
        auto device = std::make_unique<sim::PtyPair>(); // nobody answers on it
        QVERIFY(device->isOpen());
        const QString path = device->slavePath();
        SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", path);
        frmIO window(UnitOne);
        window.show();
        QVERIFY(WaitUntil([&] { return window.est_estado == 2; }));
        device.reset();
        QVERIFY(WaitUntil([&] { return !window.isVisible(); }));
        QVERIFY(!window.Timer1->isActive());
        QVERIFY(!window.channel().serialPort().isOpen());
        QCOMPARE(prompts->messages(),
                 QStringList{QStringLiteral("A porta COM1 (%1) foi desconectada.").arg(path)});
    }

    // The same during an analog reading: the reading ends at once, without
    // its own failure message, and the window ends as "Fechar" ends it.
    void analogWindowEndsWhenItsLineIsLost() {
        startOn(QStringLiteral("pty"));
        Properties().txtWait->setText(QStringLiteral("2"));
        auto device = std::make_unique<sim::PtyPair>();
        QVERIFY(device->isOpen());
        const QString path = device->slavePath();
        SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", path);
        frmAnalog window(UnitOne);
        QTimer::singleShot(300, [&] { device.reset(); });
        window.exec(); // the first reading is under way when the device goes
        QVERIFY(!window.Timer1->isActive());
        QVERIFY(!window.channel().serialPort().isOpen());
        QCOMPARE(prompts->messages(),
                 QStringList{QStringLiteral("A porta COM1 (%1) foi desconectada.").arg(path)});
    }

    void menuOpensTheWindowsModally() {
        startOn(QStringLiteral("pty"));
        frmTerminal w;
        w.txtId->setText(QStringLiteral("1"));
        w.mnuIO->setEnabled(true);
        bool shownModal = false;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<frmIO*>(QApplication::activeModalWidget());
            shownModal = window != nullptr;
            if (window)
                window->Command1->click();
        });
        w.mnuIO->trigger();
        QVERIFY(shownModal);

        // The analog window the same way; a unit that does not answer closes it again.
        unit->faults().silent = true;
        w.mnuAN->setEnabled(true);
        w.mnuAN->trigger();
        QCOMPARE(prompts->messages(), QStringList{frmAnalog::kUnreadable});
    }

    void analogWindowShowsEachScaling_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("adc");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("volts");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::newRow("pty 0-10V") << "pty" << 1023 << "v10"
                                   << "5V"
                                   << "10V"
                                   << "Voltagem:";
        QTest::newRow("tcp 0-10V") << "tcp" << 1023 << "v10"
                                   << "5V"
                                   << "10V"
                                   << "Voltagem:";
        QTest::newRow("pty 0-20mA") << "pty" << 512 << "ma0"
                                    << "2.502V"
                                    << "50.04%"
                                    << "0 - 100";
        QTest::newRow("tcp 0-20mA") << "tcp" << 512 << "ma0"
                                    << "2.502V"
                                    << "50.04%"
                                    << "0 - 100";
        QTest::newRow("4-20mA at 1 V") << "pty" << 205 << "ma4"
                                       << "1.002V"
                                       << "0"
                                       << "Valor:";
        QTest::newRow("4-20mA full") << "tcp" << 1023 << "ma4"
                                     << "5V"
                                     << "100.0005"
                                     << "Valor:";
    }
    void analogWindowShowsEachScaling() {
        QFETCH(QString, transport);
        QFETCH(int, adc);
        QFETCH(QString, option);
        QFETCH(QString, volts);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        startOn(transport);
        unit->unit().analogValue = quint16(adc);
        frmAnalog window(UnitOne);
        window.show();
        QVERIFY(WaitUntil([&] { return unit->simulator().receivedCount(92) == 1; }));
        QVERIFY(WaitUntil([&] { return window.Timer1->isActive(); }));
        QCOMPARE(window.Frame2->title(), QStringLiteral("Escolha uma opção."));
        QVERIFY(!window.topoText->isEnabled());
        (option == "v10"   ? window.v10
         : option == "ma0" ? window.ma0
                           : window.ma4)
            ->setChecked(true);
        window.Timer1_Timer();
        QCOMPARE(window.adcValue->text(), QString::number(adc));
        QCOMPARE(window.voltsValue->text(), shown(volts));
        QCOMPARE(window.tempValue->text(), shown(value));
        QCOMPARE(window.Frame2->title(), caption);
        QCOMPARE(window.topoText->isEnabled(), option != "v10");
        QCOMPARE(unit->simulator().receivedFrames().at(1).payload(), QByteArray(1, '\0'));
        QCOMPARE(prompts->messages(), QStringList());
        window.adcClose->click();
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Timer1->isActive());
    }

    void analogWindowClosesOnAFailedReading_data() { AddTransportRows(); }
    void analogWindowClosesOnAFailedReading() {
        QFETCH(QString, transport);
        startOn(transport);
        unit->faults().silent = true;
        frmAnalog window(UnitOne);
        window.exec(); // the first reading fails and closes the window again
        QCOMPARE(prompts->messages(), QStringList{frmAnalog::kUnreadable});
        QCOMPARE(unit->simulator().receivedCount(92), 3);
        QVERIFY(!window.channel().serialPort().isOpen());
    }

    // With the ignore-answer setting every reading counts as answered; a
    // buffer too short for the value skips the reading without a word.
    void analogReadingTooShortIsSkippedSilently() {
        startOn(QStringLiteral("pty"));
        Flags().ignoreAnswer = true;
        unit->faults().replaceReplies = QByteArray("abc");
        frmAnalog window(UnitOne);
        window.show();
        QVERIFY(WaitUntil([&] { return window.Timer1->isActive(); }));
        window.Timer1_Timer();
        QVERIFY(window.isVisible());
        QVERIFY(window.Timer1->isActive());
        QVERIFY(!window.channel().serialPort().isOpen());
        QCOMPARE(window.adcValue->text(), QStringLiteral("000"));
        QCOMPARE(window.tempValue->text(), QStringLiteral("0V")); // the values before any reading
        QCOMPARE(prompts->messages(), QStringList());
        window.adcClose->click();
        QVERIFY(!window.isVisible());
    }

    // The reading's reply wait ends the moment the reply, arriving in pieces,
    // is whole; "[Runner] TickPacing=1" keeps the whole wait ("Tempo de
    // espera" 2 s).  Counted in ticks of a 50 ms probe: 40 in the wait.
    void analogReplyInPiecesEndsTheWait_data() {
        QTest::addColumn<bool>("tickPacing");
        QTest::newRow("events") << false;
        QTest::newRow("ticks") << true;
    }
    void analogReplyInPiecesEndsTheWait() {
        QFETCH(bool, tickPacing);
        startOn(QStringLiteral("pty"));
        SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", tickPacing ? "1" : "0");
        Properties().txtWait->setText(QStringLiteral("2"));
        unit->unit().analogValue = 1023;
        unit->faults().burstSize = 3;
        unit->faults().burstGapMs = 20;
        frmAnalog window(UnitOne);
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        int ticks = 0;
        connect(&probe, &QTimer::timeout, this, [&] { ++ticks; });
        probe.start(50);
        window.Timer1_Timer(); // one reading
        probe.stop();
        window.Timer1->stop();
        QCOMPARE(window.adcValue->text(), QStringLiteral("1023"));
        QCOMPARE(unit->simulator().receivedCount(92), 1);
        QCOMPARE(prompts->messages(), QStringList());
        if (tickPacing)
            QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        else
            QVERIFY2(ticks < 20, qPrintable(QString::number(ticks)));
    }

    // The close request waits for the reading in progress, then closes.
    void fecharDuringAReadingClosesAfterIt() {
        startOn(QStringLiteral("pty"));
        frmAnalog window(UnitOne);
        connect(&unit->simulator(), &sim::Simulator::frameReceived, &window,
                [&] { window.adcClose->click(); });
        window.exec();
        QCOMPARE(unit->simulator().receivedCount(92), 1);
        QVERIFY(!window.Timer1->isActive());
        QVERIFY(!window.channel().serialPort().isOpen());
        QCOMPARE(prompts->messages(), QStringList());
    }

    void topAndBaseCorrections_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("topAfter");
        QTest::addColumn<QString>("baseAfter");
        QTest::newRow("top emptied") << ""
                                     << "0"
                                     << "0"
                                     << "0";
        QTest::newRow("base emptied") << "100"
                                      << ""
                                      << "100"
                                      << "0";
        QTest::newRow("base 20, texts compared") << "100"
                                                 << "20"
                                                 << "20.001"
                                                 << "20";
        QTest::newRow("base 5") << "10"
                                << "5"
                                << "5.001"
                                << "5";
        QTest::newRow("base 50") << "100"
                                 << "50"
                                 << "50.001"
                                 << "50";
        QTest::newRow("base below top") << "100"
                                        << "1"
                                        << "100"
                                        << "1";
    }
    void topAndBaseCorrections() {
        QFETCH(QString, top);
        QFETCH(QString, base);
        QFETCH(QString, topAfter);
        QFETCH(QString, baseAfter);
        frmAnalog window(UnitOne);
        window.topoText->setText(top);
        window.baseText->setText(base);
        QCOMPARE(window.topoText->text(), shown(topAfter));
        QCOMPARE(window.baseText->text(), baseAfter);
    }
};

QTEST_MAIN(tst_IoWindows)
#include "tst_iowindows.moc"
