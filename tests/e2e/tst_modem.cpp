// The modem line and a pulled serial device, end to end: the main window's
// commands against the unit simulator behind its modem on a pty.
#include "app/LoginMenu.h"
#include "app/TerminalClose.h"
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "connection/ModemLine.h"
#include "connection/frmProperties.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "sim/Faults.h"
#include "sim/PtyPair.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kNumber = QStringLiteral("5551234");
const QString kCarrierLost = QStringLiteral("Conexão do modem perdida.");
constexpr double kToolGuardSeconds = 0.2; // above the simulator's, as a modem's guard is a minimum
constexpr int kSimGuardMs = 100;

int countOf(const QByteArrayList& list, const QByteArray& prefix) {
    return int(std::count_if(list.begin(), list.end(),
                             [&](const QByteArray& item) { return item.startsWith(prefix); }));
}

bool loggedIn(const frmTerminal& w) {
    return w.mnuLogout->isEnabled() && w.mnuExecutar->isEnabled();
}

} // namespace

class tst_Modem : public QObject, private TerminalSession {
    Q_OBJECT

    void startModem() {
        QVERIFY2(unit->startPty(), qPrintable(unit->errorString()));
        unit->useModem();
        unit->simulator().modem().guardMs = kSimGuardMs;
        Modem().guardSeconds = kToolGuardSeconds;
        prompts->text(kNumber);
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
    }
    QByteArrayList modemCommands() { return unit->simulator().modem().commands(); }
    int numberPrompts() const {
        int n = 0;
        for (const Prompts::Record& r : prompts->shown())
            n += r.kind == Prompts::Kind::Input ? 1 : 0;
        return n;
    }

private slots:
    void init() { open(ApplyLoggedOutState); }
    void cleanup() {
        Modem().EndSession(); // hangs up while the simulator still answers
        QVERIFY(close());
    }

    // Login, its version query and a later command share one call.
    void dialsOncePerConnection() {
        startModem();
        mnuLogin_Click(*w);
        mnuExecutar_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(ReceivedCodes(unit->simulator()), (QList<int>{12, 9, 17}));
        QCOMPARE(modemCommands(), (QByteArrayList{"AT", "ATDT" + kNumber.toLatin1()}));
        QCOMPARE(numberPrompts(), 1);
        QVERIFY(loggedIn(*w));
        QVERIFY(unit->simulator().modemConnected());
    }

    void hangsUp_data() {
        QTest::addColumn<bool>("byLogout"); // else by closing the main window
        QTest::newRow("logout") << true;
        QTest::newRow("closing the main window") << false;
    }
    // "+++" with its guard times, then "ATH"; the next command dials the
    // number typed before without asking again.
    void hangsUp() {
        QFETCH(bool, byLogout);
        startModem();
        mnuLogin_Click(*w);
        QVERIFY(loggedIn(*w));
        if (byLogout) {
            mnuLogout_Click(*w);
            QCOMPARE(ReceivedCodes(unit->simulator()), (QList<int>{12, 9, 13}));
        } else {
            QVERIFY(CloseTerminal(*w));
        }
        QCOMPARE(modemCommands().mid(2), (QByteArrayList{"+++", "ATH"}));
        QVERIFY(!unit->simulator().modemConnected());
        QCOMPARE(prompts->messages(), QStringList());
        if (!byLogout)
            return;

        mnuLogin_Click(*w);
        QVERIFY(loggedIn(*w));
        QCOMPARE(countOf(modemCommands(), "ATDT"), 2);
        QCOMPARE(numberPrompts(), 1);
    }

    void carrierLossIsReportedOnce_data() {
        QTest::addColumn<bool>("duringCommand");
        QTest::newRow("between commands") << false;
        QTest::newRow("during a command") << true;
    }
    // "NO CARRIER" is told once, a command waiting on the call fails at once,
    // and the next command dials again without asking for the number.
    void carrierLossIsReportedOnce() {
        QFETCH(bool, duringCommand);
        startModem();
        mnuLogin_Click(*w);
        QVERIFY(loggedIn(*w));
        QStringList expected{kCarrierLost};
        if (duringCommand) {
            Properties().txtWait->setText("5"); // waiting it out would take 15 s
            unit->faults().silent = true;
            QTimer::singleShot(300, [&] { unit->simulator().dropCarrier(); });
            mnuExecutar_Click(*w);
            expected << "Erro ao colocar hardware em execução!";
            unit->faults().silent = false;
            Properties().txtWait->setText("0.1");
        } else {
            unit->simulator().dropCarrier();
            QVERIFY(WaitUntil([&] { return !prompts->messages().isEmpty(); }));
        }
        QTest::qWait(200);
        QCOMPARE(prompts->messages(), expected);

        unit->simulator().clearRecords();
        mnuExecutar_Click(*w);
        QCOMPARE(prompts->messages(), expected);
        QCOMPARE(ReceivedCodes(unit->simulator()), QList<int>{17});
        QCOMPARE(modemCommands(), (QByteArrayList{"AT", "ATDT" + kNumber.toLatin1()}));
        QCOMPARE(numberPrompts(), 1);
    }

    // A serial device that goes away during a command: reported once, the
    // command fails, and the next command opens the port again.
    void pulledDeviceIsReportedOnce() {
        QVERIFY2(unit->startPty(), qPrintable(unit->errorString()));
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
        Properties().txtWait->setText("5");             // waiting it out would take 15 s
        auto device = std::make_unique<sim::PtyPair>(); // nobody answers on it
        QVERIFY(device->isOpen());
        const QString path = device->slavePath();
        SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", path);
        QTimer::singleShot(300, [&] { device.reset(); });

        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(),
                 (QStringList{QStringLiteral("A porta COM1 (%1) foi desconectada.").arg(path),
                              "Não foi possível logar no hardware"}));
        QVERIFY(!loggedIn(*w));

        // The device is back (here: the simulator's pty as COM1 again).
        prompts->clear();
        SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", unit->ptyPath());
        Properties().txtWait->setText("0.1");
        mnuLogin_Click(*w);
        QCOMPARE(prompts->messages(), QStringList());
        QVERIFY(loggedIn(*w));
    }
};

QTEST_MAIN(tst_Modem)
#include "tst_modem.moc"
