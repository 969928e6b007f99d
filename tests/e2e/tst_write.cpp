// Writing the unit parameter set, whole and by group, against the unit
// simulator over a pty and TCP: what the unit receives for each firmware, and
// what the technician sees when a field, a conversion or the unit fails.
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/WriteSafeguards.h"
#include "connection/frmProperties.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"
#include "support/TestBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace {

// The codes of the frames the unit received after the version query, in order.
QList<int> writtenCodes(sim::Simulator& unit) {
    // Codes keep their order and repeat as sent, so resent frames and the two code-3 frames each
    // count.
    QList<int> codes;
    for (const sim::Frame& f : unit.receivedFrames())
        if (f.code() != 9)
            codes << f.code();
    return codes;
}

QByteArray payloadOf(sim::Simulator& unit, int code) {
    // Returns the first matching frame's payload, or an empty array if there is none. An empty
    // result therefore cannot tell an empty payload from a frame that was never sent.
    for (const sim::Frame& f : unit.receivedFrames())
        if (f.code() == code)
            return f.payload();
    return {};
}

const QString kWriteFailed =
    QStringLiteral("Não foi possível gravar todas as configurações. Tente novamente.");

// A complete, valid parameter set with numeric server addresses.
void fillParameterSet(frmTerminal& w) {
    w.txtId->setText("1");
    w.txtHwPassword->setText("8073");
    w.txtNewId->setText("1");
    w.txtPIN->setText("1234");
    w.txtAPN->setText("gprs.net");
    // Empty user, second password, second address and second port exercise how empty fields are
    // sent: an empty payload, a single 0 byte, or a fallback to the first port.
    w.txtUsername->setText("");
    w.txtPassword->setText("segredo");
    w.txtAPN2->setText("apn2.net");
    w.txtUsername2->setText("user2");
    w.txtPassword2->setText("");
    w.txtIP->setText("10.0.0.1");
    w.txtPort->setText("8080");
    w.txtIP2->setText("");
    w.txtPort2->setText("");
    w.txtTmpAutentica->setText("15");
    // "9912345" has 7 characters and ends up in firmware memory as a length byte 7 followed by the
    // digits.
    w.txtFone1->setText("9912345");
    w.txtFone2->setText("+5511");
    w.cboSpeed->setCurrentIndex(4);  // 9600
    w.cboParity->setCurrentIndex(2); // Odd
    w.txtDelay->setText("5");
    w.ckCriptografia->setChecked(true);
    w.ckEnableDutyCicle->setChecked(true);
    w.txtDutyCicleOn->setText("10");
    // With the duty cycle checkbox on, the code-89 payload is {1, 10, 60}.
    w.txtDutyCicleTotal->setText("60");
}

QLineEdit* textField(frmTerminal& w, const QString& name) {
    // Only these names can be used in the field column of refusedWriteSendsNothing.
    const QMap<QString, QLineEdit * frmTerminal::*> fields{
        {"txtHwPassword", &frmTerminal::txtHwPassword},
        {"txtNewId", &frmTerminal::txtNewId},
        {"txtPIN", &frmTerminal::txtPIN},
        {"txtIP", &frmTerminal::txtIP},
        {"txtPort2", &frmTerminal::txtPort2},
        {"txtTmpAutentica", &frmTerminal::txtTmpAutentica},
        {"txtDelay", &frmTerminal::txtDelay},
        {"txtFone1", &frmTerminal::txtFone1},
        {"txtDutyCicleTotal", &frmTerminal::txtDutyCicleTotal}};
    return w.*fields.value(name);
}

} // namespace

class tst_Write : public QObject, private TerminalSession {
    Q_OBJECT

    void startOn(const QString& transport, const QString& firmware) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        fillParameterSet(*w);
    }

    // "&Gravar" from its menu entry, enabled by a login; the group writes from their buttons.
    void run(const QString& command) {
        // mnuGravar is enabled only by a login, so only it gets the logged-in state. The group
        // buttons are clicked in the logged-out window.
        if (command == "mnuGravar") {
            ApplyLoggedInState(*w);
            w->mnuGravar->trigger();
            return;
        }
        // Only these five button names can be used in a command column.
        const QMap<QString, QPushButton * frmTerminal::*> buttons{
            {"Command1", &frmTerminal::Command1},
            {"Command2", &frmTerminal::Command2},
            {"Command3", &frmTerminal::Command3},
            {"Command4", &frmTerminal::Command4},
            {"Command5", &frmTerminal::Command5}};
        (w.get()->*buttons.value(command))->click();
    }

    // Every write, whether it succeeds or is refused, must leave the progress bar at 0 and the
    // status bar empty.
    void verifyEnded() {
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

private slots:
    // The write's own frames are counted here; the backup read before it is
    // tested with the other safeguards.
    void init() {
        // With the backup off, the codes after the version query are only the write's own frames.
        SetSafeguard(WriteSafeguard::BackupBefore, false);
        open(ApplyLoggedOutState);
    }
    void cleanup() { QVERIFY(close()); }

    void writeAllSendsWhatTheFirmwareTakes_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QList<int>>("codes");
        const QList<int> byName{58, 18, 46, 72, 47, 73, 48, 80, 66, 67,
                                50, 62, 51, 57, 3,  3,  70, 54, 89};
        QTest::newRow("2.2.9 b20 over pty") << "pty"
                                            << "2.2.9.20" << byName;
        QTest::newRow("2.2.9 b20 over tcp") << "tcp"
                                            << "2.2.9.20" << byName;
        QTest::newRow("2.3.0 b0") << "tcp"
                                  << "2.3.0.0" << QList<int>{58, 18, 46, 72, 47, 73, 48, 80, 49,
                                                             61, 50, 62, 51, 57, 3,  3,  70, 54};
        QTest::newRow("2.2.8 b1") << "pty"
                                  << "2.2.8.1" << QList<int>{58, 18, 46, 47, 48, 49, 61,
                                                             50, 62, 51, 57, 3,  3,  54};
        QTest::newRow("2.2.8 b2") << "pty"
                                  << "2.2.8.2" << QList<int>{58, 18, 46, 72, 47, 73, 48, 80, 49,
                                                             61, 50, 62, 51, 57, 3,  3,  54};
    }
    void writeAllSendsWhatTheFirmwareTakes() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(QList<int>, codes);
        startOn(transport, firmware);
        if (firmware == "2.2.9.20")
            QCOMPARE(codes.size(), 19);
        // The cancel flag is set before the run. A write that actually runs clears it, while a
        // refused write leaves it set.
        w->unitWait.cancel = true;
        run("mnuGravar");
        QCOMPARE(prompts->messages(), QStringList());
        // A single version query, answered at the first try.
        QCOMPARE(unit->simulator().receivedCount(9), 1);
        QCOMPARE(writtenCodes(unit->simulator()), codes);
        verifyEnded();
        QVERIFY(!w->unitWait.cancel);
        // The toolbar's cancel button is disabled again once the write ends.
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
    }

    void writeAllPayloadsReachTheUnit_data() { AddTransportRows(); }
    void writeAllPayloadsReachTheUnit() {
        QFETCH(QString, transport);
        startOn(transport, "2.2.9.20");
        w->txtIP->setText("telemetria.example.com");
        run("mnuGravar");
        QCOMPARE(prompts->messages(), QStringList());
        const QMap<quint8, QByteArray>& stored = unit->unit().parameters;
        // New id "1" is sent as two bytes, low byte first.
        QCOMPARE(stored.value(58), Bytes({1, 0}));
        QCOMPARE(stored.value(18), QByteArray("1234"));
        QCOMPARE(stored.value(47), QByteArray()); // empty user: length 0
        QVERIFY(stored.contains(47));
        QCOMPARE(stored.value(80), QByteArray());
        QCOMPARE(stored.value(66), QByteArray("telemetria.example.com"));
        QCOMPARE(stored.value(67), Bytes({0})); // empty second host name
        // The port is sent high byte first: 0x1F90 = 8080.
        QCOMPARE(stored.value(50), Bytes({0x1F, 0x90}));
        QCOMPARE(stored.value(62), Bytes({0x1F, 0x90})); // empty second port: the first one
        QCOMPARE(stored.value(51), Bytes({1}));
        // The authentication time 15 is sent low byte first, as {15, 0}.
        QCOMPARE(stored.value(57), Bytes({15, 0}));
        QCOMPARE(stored.value(70), Bytes({1}));
        QCOMPARE(stored.value(54), Bytes({1, 2, 5}));
        QCOMPARE(stored.value(89), Bytes({1, 10, 60}));
        // Phone 1 goes out as a code-3 frame. Offset 120 and count 8 come as two-byte values, low
        // byte first, followed by the length byte 7 and the seven digits.
        QCOMPARE(payloadOf(unit->simulator(), 3), Bytes({120, 0, 8, 0, 7}) + "9912345");
        QCOMPARE(unit->unit().firmwareMemory.mid(120, 8), Bytes({7}) + "9912345");
        // The second code-3 frame puts phone 2, a length byte 5 and "+5511", at offset 140.
        QCOMPARE(unit->unit().firmwareMemory.mid(140, 6), Bytes({5}) + "+5511");
    }

    void numericSecondServerFallsBackToTheFirst() {
        startOn("pty", "2.3.0.0");
        run("mnuGravar");
        QCOMPARE(unit->unit().parameters.value(49), Bytes({10, 0, 0, 1}));
        QCOMPARE(unit->unit().parameters.value(61), Bytes({10, 0, 0, 1}));
    }

    // The unit answers with some other valid frame: accepted while answers are ignored.
    void ignoredAnswersSendTheOldestSetUncompared() {
        startOn("pty", "2.2.9.20");
        // With answers ignored, the unit's reply is swapped for a frame of a different code.
        Properties().ckIgnoreAnswer->setChecked(true);
        unit->faults().replaceReplies = sim::encodeFrame(1, 200, Bytes({1})).wire;
        run("mnuGravar");
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(writtenCodes(unit->simulator()),
                 (QList<int>{58, 18, 46, 47, 48, 49, 61, 50, 62, 51, 57, 3, 3, 54}));
        verifyEnded();
    }

    void refusedWriteSendsNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no password") << "mnuGravar"
                                     << "2.2.9.20"
                                     << "txtHwPassword"
                                     << ""
                                     << "Preencha o campo Senha!";
        QTest::newRow("PIN with a letter") << "mnuGravar"
                                           << "2.2.9.20"
                                           << "txtPIN"
                                           << "12a4"
                                           << "Campo PIN invalido!";
        QTest::newRow("address checked by number") << "mnuGravar"
                                                   << "2.3.0.0"
                                                   << "txtIP"
                                                   << "192.168.0"
                                                   << "Campo IP incorreto!";
        QTest::newRow("second port 0") << "Command1"
                                       << "2.2.9.20"
                                       << "txtPort2"
                                       << "0"
                                       << "Porta remota secundária incorreta!";
        QTest::newRow("identifier write without new id") << "Command2"
                                                         << "2.2.9.20"
                                                         << "txtNewId"
                                                         << ""
                                                         << "Preencha campo ID do Hardware!";
        QTest::newRow("serial port write without delay") << "Command5"
                                                         << "2.2.9.20"
                                                         << "txtDelay"
                                                         << ""
                                                         << "Configure o delay entre bytes!";
        // Numbers past a field's range are reported as "Erro 6, Overflow" and stop the write
        // before it sends anything.
        QTest::newRow("authentication time 256") << "mnuGravar"
                                                 << "2.2.9.20"
                                                 << "txtTmpAutentica"
                                                 << "256"
                                                 << "Erro 6, Overflow";
        QTest::newRow("address part of letters") << "Command1"
                                                 << "2.2.8.0"
                                                 << "txtIP"
                                                 << "a.b.c.d"
                                                 << "Erro 13, Type mismatch";
        QTest::newRow("empty host name") << "mnuGravar"
                                         << "2.2.9.20"
                                         << "txtIP"
                                         << ""
                                         << "Erro 5, Invalid procedure call or argument";
        QTest::newRow("negative delay") << "Command5"
                                        << "2.2.9.20"
                                        << "txtDelay"
                                        << "-1"
                                        << "Erro 6, Overflow";
        QTest::newRow("duty cycle total 300") << "mnuGravar"
                                              << "2.2.9.20"
                                              << "txtDutyCicleTotal"
                                              << "300"
                                              << "Erro 6, Overflow";
        // Twenty nines are one past the 19 characters phone 1 accepts.
        QTest::newRow("phone 1 past its slot")
            << "mnuGravar"
            << "2.2.9.20"
            << "txtFone1" << QString(20, '9') << "Erro 6, Telefone 1 com mais de 19 caracteres";
        QTest::newRow("new id not a number") << "Command2"
                                             << "2.2.9.20"
                                             << "txtNewId"
                                             << "12a"
                                             << "Erro 13, Type mismatch";
        // The identifier write refuses an empty PIN, yet identifierWriteSendsThePinAsItStands
        // shows that a three-digit PIN passes.
        QTest::newRow("empty PIN in the identifier write")
            << "Command2"
            << "2.2.9.20"
            << "txtPIN"
            << ""
            << "Erro 5, Invalid procedure call or argument";
    }
    void refusedWriteSendsNothing() {
        QFETCH(QString, command);
        QFETCH(QString, firmware);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        startOn("pty", firmware);
        // Only the named field differs from the otherwise valid set, so it alone causes the
        // refusal.
        textField(*w, field)->setText(value);
        w->unitWait.cancel = true;
        run(command);
        QCOMPARE(prompts->messages(), QStringList{message});
        // Messages that begin with "Erro " come as a critical prompt titled "Erro". The other
        // messages are not checked for this.
        if (message.startsWith("Erro ")) {
            QCOMPARE(prompts->shown().last().title, QStringLiteral("Erro"));
            QCOMPARE(prompts->shown().last().icon, Prompts::Icon::Critical);
        }
        // The wait gives any stray frame time to arrive before the test checks that none did.
        QTest::qWait(50);
        QCOMPARE(writtenCodes(unit->simulator()), QList<int>());
        verifyEnded();
        // The flag stays set because the refusal comes before the write resets it.
        QVERIFY(w->unitWait.cancel); // left as it was
    }

    void noSpeedSelected() {
        startOn("tcp", "2.2.9.20");
        // Index -1 leaves the speed box with nothing selected.
        w->cboSpeed->setCurrentIndex(-1);
        run("mnuGravar");
        QCOMPARE(prompts->messages(),
                 QStringList{"Selecione uma velocidade para porta serial do hardware!"});
        QCOMPARE(writtenCodes(unit->simulator()), QList<int>());
    }

    // A unit that does not tell its version is told as a write that failed,
    // not as a run-time error; nothing is sent.
    void noVersionReplyIsAFailedWrite_data() { AddTransportRows(); }
    void noVersionReplyIsAFailedWrite() {
        QFETCH(QString, transport);
        startOn(transport, "2.2.9.20");
        unit->faults().silent = true;
        run("mnuGravar");
        QCOMPARE(prompts->messages(),
                 QStringList{"Não foi possível gravar todas as configurações. Tente novamente."});
        // The version query goes out three times in all before the write is reported as failed.
        QCOMPARE(unit->simulator().receivedCount(9), 3);
        QCOMPARE(writtenCodes(unit->simulator()), QList<int>());
        verifyEnded();
    }

    void unitStopsAnsweringMidWrite_data() { AddTransportRows(); }
    void unitStopsAnsweringMidWrite() {
        QFETCH(QString, transport);
        startOn(transport, "2.2.9.20");
        QObject::connect(&unit->simulator(), &sim::Simulator::frameReceived,
                         [this](const sim::Frame& f) {
                             // Once the unit has received a code-46 frame it stops answering. The
                             // step is then sent three times in all, and nothing after it goes
                             // out.
                             if (f.code() == 46)
                                 unit->faults().silent = true;
                         });
        run("mnuGravar");
        QCOMPARE(prompts->messages(), QStringList{kWriteFailed});
        QCOMPARE(writtenCodes(unit->simulator()), (QList<int>{58, 18, 46, 46, 46}));
        verifyEnded();
        // A write that started and then failed still clears the cancel flag.
        QVERIFY(!w->unitWait.cancel);
    }

    // A relay that answers later than the reply wait, and a unit that never
    // acknowledges the PIN: the late acknowledgment of the identifier must not
    // pass for the PIN's.  The identifier change goes out once, so the write
    // fails at it and goes no further.
    void lateReplyNeverCompletesALaterStep_data() { AddTransportRows(); }
    void lateReplyNeverCompletesALaterStep() {
        QFETCH(QString, transport);
        startOn(transport, "2.2.9.20");
        const auto pacing = [](const char* ticks) {
            // Saves the runner's tick pacing. It is reset to "0" right after the run so later
            // tests run unpaced.
            SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", ticks);
        };
        pacing("1");
        unit->faults().replyDelayMs = 400; // the reply wait "0.1" gives up after 0.25 s
        QObject::connect(&unit->simulator(), &sim::Simulator::frameReceived,
                         [this](const sim::Frame& f) {
                             // Armed so that a PIN frame, if one were sent, would get no reply.
                             // Since the late reply to 58 does not count, the write stops before
                             // 18 ever goes out.
                             if (f.code() == 18)
                                 unit->faults().dropReplies = 1;
                         });
        run("mnuGravar");
        pacing("0");
        QCOMPARE(prompts->messages(), QStringList{kWriteFailed});
        // Code 58 is sent only once, so the identifier step is not retried here.
        QCOMPARE(unit->simulator().receivedCount(58), 1);
        QCOMPARE(writtenCodes(unit->simulator()), QList<int>{58});
        verifyEnded();
    }

    void groupWrites_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("servers by name")
            << "pty"
            << "Command1"
            << "2.2.9.20" << QList<int>{66, 50, 67, 62, 51, 57} << QStringList();
        QTest::newRow("servers by number")
            << "tcp"
            << "Command1"
            << "2.2.8.0" << QList<int>{49, 50, 61, 62, 51, 57} << QStringList();
        QTest::newRow("identifier") << "pty"
                                    << "Command2"
                                    << "2.2.8.0" << QList<int>{58, 18} << QStringList();
        QTest::newRow("SIM card 1") << "tcp"
                                    << "Command3"
                                    << "2.2.8.0" << QList<int>{46, 47, 48} << QStringList();
        QTest::newRow("SIM card 2") << "pty"
                                    << "Command4"
                                    << "2.2.8.2" << QList<int>{72, 73, 80} << QStringList();
        QTest::newRow("no SIM card 2") << "pty"
                                       << "Command4"
                                       << "2.2.8.1" << QList<int>() << QStringList{kWriteFailed};
        QTest::newRow("serial port") << "tcp"
                                     << "Command5"
                                     << "2.3.0.0" << QList<int>{54} << QStringList();
    }
    void groupWrites() {
        QFETCH(QString, transport);
        QFETCH(QString, command);
        QFETCH(QString, firmware);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, messages);
        startOn(transport, firmware);
        run(command);
        QCOMPARE(prompts->messages(), messages);
        // Each group write asks for the version exactly once before sending its codes.
        QCOMPARE(unit->simulator().receivedCount(9), 1);
        QCOMPARE(writtenCodes(unit->simulator()), codes);
        verifyEnded();
    }

    void simCard1WriteSendsEmptyUserAndPassword() {
        startOn("pty", "2.2.9.20");
        w->txtPassword->setText("");
        run("Command3");
        QCOMPARE(unit->unit().parameters.value(46), QByteArray("gprs.net"));
        QCOMPARE(payloadOf(unit->simulator(), 47), QByteArray());
        // payloadOf gives an empty array for a missing frame as well. The contains check below
        // shows that code 48 really reached the unit.
        QCOMPARE(payloadOf(unit->simulator(), 48), QByteArray());
        QVERIFY(unit->unit().parameters.contains(48));
    }

    void identifierWriteSendsThePinAsItStands() {
        startOn("tcp", "2.2.9.20");
        // The identifier write sends a three-digit PIN exactly as typed.
        w->txtPIN->setText("123");
        run("Command2");
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(unit->unit().parameters.value(18), QByteArray("123"));
    }
};

QTEST_MAIN(tst_Write)
#include "tst_write.moc"
