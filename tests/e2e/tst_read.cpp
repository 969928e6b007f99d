// Reading the unit parameter set with "&Ler" against the unit simulator over a
// pty and TCP: what the unit is asked for each firmware, what the fields show,
// and what the technician sees when the unit or the operator ends a read.
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "config/ReadParameters.h"
#include "connection/frmProperties.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "runner/frmProgressBar2.h"
#include "sim/UnitState.h"
#include "support/SimulatedParameterSet.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"
#include "support/TestBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

using ParameterValues = QMap<int, QByteArray>;
using PartValues = QMap<int, QByteArray>;

namespace {

// A reply entry as the bulk read runner keeps it, escapes undone: code 254,
// payload from byte 6, a CRC the search never looks at.
QByteArray entry(const QByteArray& payload) {
    // Six header bytes put the payload's first byte at index 6, byte 4 holds the payload size, and
    // the two zero bytes before the closing 0x7F fill the CRC's place. Example: entry(Bytes({63,
    // 4}) + "1234") is 6 + 6 + 3 = 15 bytes, with 6 at index 4.
    return Bytes({0x7E, 1, 0, Reply::kAck, int(payload.size()), 0}) + payload + Bytes({0, 0, 0x7F});
}

// The one message the tests expect whenever a read ends without a result: a silent unit, a missing
// or short version reply, or the operator cancelling.
const QString kReadFailed = QStringLiteral("Não foi possível ler as configurações!");

// Expected report of the fields a read left as they were; callers pass the captions already joined
// with ", " in the order the read reports them.
QString notChanged(const QString& captions) {
    return QStringLiteral("Resposta incompleta do equipamento; não foram alterados: ") + captions;
}

// The parameter numbers asked with command 63, in order.
QList<int> requestedNumbers(sim::Simulator& unit) {
    // Frames are walked in arrival order, so a parameter that is asked again shows up twice.
    // quint8 keeps numbers above 127 positive. In memoryPartsByFirmware the same byte is the
    // memory part index, so the list there holds part numbers.
    QList<int> numbers;
    for (const sim::Frame& f : unit.receivedFrames())
        if (f.code() == 63)
            numbers << quint8(f.payload().at(0));
    return numbers;
}

// A memory part as the unit keeps it: the bytes the reply frame holds from
// index 7 on, given by their frame indexes.
QByteArray memoryPart(const std::map<int, QByteArray>& at) {
    // Each part is 70 zero bytes, so anything not given reads as 0 or as an empty length-first
    // text. Frame index i lands at offset i - 7, so {11, lengthFirst("1234")} fills offsets 4 to
    // 8. replace() swaps exactly value.size() bytes, which keeps the part at 70 bytes while every
    // value ends by frame index 76.
    QByteArray part(70, '\0');
    for (const auto& [index, value] : at)
        part.replace(index - 7, value.size(), value);
    return part;
}

QByteArray lengthFirst(const QByteArray& text) {
    // The length goes first as a single byte: lengthFirst("user") is the five bytes 4, 'u', 's',
    // 'e', 'r'.
    return char(text.size()) + text;
}

void storeMemoryParts(sim::UnitState& unit) {
    // Replaces all four parts, indexes 0 to 3, with values that tell the layouts apart. Map 20b0
    // shows "gprs.net", "user" and "apn2.net" from them, while 2.2.7 build 4 shows "segredo" as
    // the APN and "user.part4" as the user name, as memoryPartsByFirmware expects.
    unit.memoryParts = {
        memoryPart({{7, Bytes({1, 0})},
                    {9, Bytes({15, 0})},
                    {11, lengthFirst("1234")},
                    {16, lengthFirst("gprs.net")},
                    {46, lengthFirst("user")}}),
        memoryPart({{7, Bytes({1, 2, 5})},
                    {10, Bytes({0x90, 0x1F})},
                    {12, Bytes({0x50, 0})},
                    {14, Bytes({10, 0, 0, 1})},
                    {18, Bytes({10, 0, 0, 2})},
                    {22, lengthFirst("p2")}, // ends before the signal byte of map 20b0
                    {25, Bytes({17})}}),
        memoryPart({{7, lengthFirst("segredo")},
                    {17, Bytes({1})},
                    {18, lengthFirst("apn2.net")},
                    {48, lengthFirst("user2")},
                    {58, lengthFirst("pw2")}}),
        memoryPart({{7, lengthFirst("user.part4")}, {37, lengthFirst("pw2.part4")}}),
    };
}

} // namespace

// QtTest runs init before and cleanup after every test function and every data row, so each one
// starts from the logged-in terminal. w, unit, prompts and Properties come from TerminalSession.
class tst_Read : public QObject, private TerminalSession {
    Q_OBJECT

    void startOn(const QString& transport, const QString& firmware) {
        // The transport must start before the firmware and parameter set go into the simulated
        // unit. txtNewId gets 77 as a marker: a read that gets the identifier replaces it with
        // "1", and tests where nothing is read still find "77".
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        StoreParameterSet(unit->unit());
        w->txtId->setText("1");
        w->txtNewId->setText("77");
        // Index 8 shows "115200", as the serialRecordCodes row that keeps the speed expects, so a
        // speed read from the unit shows up as a change.
        w->cboSpeed->setCurrentIndex(8);
        w->cboParity->setCurrentIndex(0);
    }

    // Drops the unit's reply to each request for the parameter while remaining > 0.
    void dropRepliesTo(int number, int* remaining) {
        // Counts down through an int the test owns, so its value sets how many requests for the
        // number go unanswered. dropReplies is set when the request arrives, and each call loses
        // only that request's reply: with *remaining 1, missingReplyIsAskedAgain sees 18 requests
        // plus one repeat.
        connect(&unit->simulator(), &sim::Simulator::frameReceived, this,
                [this, number, remaining](const sim::Frame& f) {
                    if (f.code() == 63 && quint8(f.payload().at(0)) == number && *remaining > 0) {
                        --*remaining;
                        unit->faults().dropReplies = 1;
                    }
                });
    }

    void verifyEnded() {
        // Checked after successful and failed reads alike: the progress bar is back at 0 and the
        // status bar holds no message.
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->sbrStatus->currentMessage(), QString());
    }

private slots:
    void init() { open(ApplyLoggedInState); }
    void cleanup() { QVERIFY(close()); }

    void matchedByParameterNumber_data() { AddTransportRows(); }
    void matchedByParameterNumber() {
        QFETCH(QString, transport);
        startOn(transport, "2.3.1.0");
        w->ckEnableDutyCicle->setChecked(true);
        w->ckCriptografia->setChecked(true);

        w->tbButton(13)->trigger(); // "Ler", the same handler as the menu

        // An empty list means no prompt at all was shown during the read.
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(requestedNumbers(unit->simulator()),
                 QList<int>({58, 57, 18, 46, 47, 54, 50, 62, 49, 61, 66, 67, 48, 72, 73, 80}));
        QCOMPARE(w->txtId->text(), "1");
        // txtNewId turns from the marker 77 to the unit's identifier, while txtId, the address in
        // use, stays "1".
        QCOMPARE(w->txtNewId->text(), "1");
        QCOMPARE(w->txtTmpAutentica->text(), "15");
        QCOMPARE(w->txtPIN->text(), "1234");
        QCOMPARE(w->txtAPN->text(), "gprs.net");
        QCOMPARE(w->txtUsername->text(), "user");
        QCOMPARE(w->cboSpeed->currentText(), "9600");
        QCOMPARE(w->cboParity->currentText(), "Odd");
        QCOMPARE(w->txtDelay->text(), "5");
        QCOMPARE(w->txtPort->text(), "8080");
        QCOMPARE(w->txtPort2->text(), "80");
        QCOMPARE(w->txtIP->text(), "host.example.com"); // the names come after the addresses
        QCOMPARE(w->txtIP2->text(), "backup.example.com");
        QCOMPARE(w->txtPassword->text(), "segredo");
        QCOMPARE(w->txtAPN2->text(), "apn2.net");
        QCOMPARE(w->txtUsername2->text(), "user2");
        QCOMPARE(w->txtPassword2->text(), "pw2");
        QVERIFY(!w->ckEnableDutyCicle->isChecked());
        QCOMPARE(w->txtDutyCicleOn->text(), "255");
        QCOMPARE(w->txtDutyCicleTotal->text(), "255");
        QVERIFY(!w->ckCriptografia->isChecked());
        QVERIFY(!w->ckCriptografia->isEnabled());
        QVERIFY(!w->frameSeguranca->isEnabled());
        QCOMPARE(w->lblFirmware->text(), "Firmware:  2. 3. 1b 0");
        verifyEnded();
    }

    void arrivalOrderWithEveryReply() {
        startOn("pty", "2.3.0.4");

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(
            requestedNumbers(unit->simulator()),
            QList<int>({58, 57, 18, 46, 47, 54, 50, 62, 49, 61, 89, 66, 67, 48, 70, 72, 73, 80}));
        QVERIFY(w->ckEnableDutyCicle->isChecked());
        QCOMPARE(w->txtDutyCicleOn->text(), "10");
        QCOMPARE(w->txtDutyCicleTotal->text(), "60");
        QVERIFY(w->ckCriptografia->isChecked());
        QVERIFY(!w->frameSeguranca->isEnabled());
        QCOMPARE(w->txtPassword2->text(), "pw2");
        QCOMPARE(w->lblFirmware->text(), "Firmware:  2. 3. 0b 4");
        verifyEnded();
    }

    // Without the parameter number a missing reply shifts nothing: each
    // request has its own entry, and the parameter left unanswered is asked
    // again once the line has been quiet for a reply time-out.
    void missingReplyIsAskedAgain_data() { AddTransportRows(); }
    void missingReplyIsAskedAgain() {
        QFETCH(QString, transport);
        startOn(transport, "2.3.0.4");
        int drops = 1;
        dropRepliesTo(67, &drops);

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        // Eighteen requests in the pass plus one repeat make 19, and the repeat comes last, after
        // everything else has been asked.
        QCOMPARE(unit->simulator().receivedCount(63), 19);
        QCOMPARE(requestedNumbers(unit->simulator()).last(), 67);
        // Parameters answered after the lost reply to 67 still fill their own fields, so no later
        // reply was taken for the wrong request.
        QCOMPARE(w->txtIP->text(), "host.example.com");
        QCOMPARE(w->txtIP2->text(), "backup.example.com");
        QCOMPARE(w->txtPassword->text(), "segredo");
        QVERIFY(w->ckCriptografia->isChecked());
        QCOMPARE(w->txtAPN2->text(), "apn2.net");
        QCOMPARE(w->txtUsername2->text(), "user2");
        QCOMPARE(w->txtPassword2->text(), "pw2");
        verifyEnded();
    }

    void noSecondProfileBelowItsBand() {
        startOn("pty", "2.2.5.30");
        w->txtAPN2->setText("old");
        w->txtUsername2->setText("old");
        w->txtPassword2->setText("old");

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        // 2.2.5 build 30 is asked 15 numbers, without 72, 73 and 80. The read empties and disables
        // the second-profile fields even though they held "old".
        QCOMPARE(requestedNumbers(unit->simulator()),
                 QList<int>({58, 57, 18, 46, 47, 54, 50, 62, 49, 61, 89, 66, 67, 48, 70}));
        for (QLineEdit* field : {w->txtAPN2, w->txtUsername2, w->txtPassword2}) {
            QCOMPARE(field->text(), QString());
            QVERIFY(!field->isEnabled());
        }
        QCOMPARE(w->txtAPN->text(), "gprs.net");
        verifyEnded();
    }

    void secondProfileFieldsComeBackWithTheBand() {
        startOn("pty", "2.2.5.30");
        w->mnuLer->trigger();
        // Only the simulator's firmware changes between the reads. The terminal still has the
        // fields the first read disabled, so the second read must enable them again.
        QVERIFY(sim::setFirmwareFromText(unit->unit(), "2.3.1.0"));

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(w->txtAPN2->text(), "apn2.net");
        QVERIFY(w->txtAPN2->isEnabled());
        QVERIFY(w->txtPassword2->isEnabled());
    }

    void serialRecordCodes_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("stopBitBefore");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<bool>("stopBit");
        // Byte 0 of the record is the speed code, byte 1 the parity code, and byte 2 goes to
        // txtDelay. 255 keeps the current choice. Parity 3 shows "None" and ticks the two-stop-bit
        // box, whether it was ticked before or not.
        QTest::newRow("speed 7, parity kept") << Bytes({7, 255, 0}) << false << "1200"
                                              << "Even" << false;
        QTest::newRow("speed kept, parity 1") << Bytes({255, 1, 0}) << false << "115200"
                                              << "Even" << false;
        QTest::newRow("parity 3 checks two stop bits") << Bytes({5, 3, 0}) << false << "115200"
                                                       << "None" << true;
        QTest::newRow("parity 3, already two stop bits") << Bytes({0, 3, 0}) << true << "4800"
                                                         << "None" << true;
    }
    void serialRecordCodes() {
        QFETCH(QByteArray, record);
        QFETCH(bool, stopBitBefore);
        QFETCH(QString, speed);
        QFETCH(QString, parity);
        QFETCH(bool, stopBit);
        startOn("pty", "2.3.1.0");
        // Overrides only parameter 54 after startOn stored the full set, so the rest of the read
        // goes as in matchedByParameterNumber.
        unit->unit().parameters[54] = record;
        w->cboSpeed->setCurrentIndex(8);
        w->ckStopBit->setChecked(stopBitBefore);
        // Index 1 shows "Even", which the row with parity 255 expects to survive.
        w->cboParity->setCurrentIndex(stopBitBefore ? 0 : 1);

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(w->cboSpeed->currentText(), speed);
        QCOMPARE(w->cboParity->currentText(), parity);
        QCOMPARE(w->ckStopBit->isChecked(), stopBit);
        QCOMPARE(w->txtDelay->text(), "0");
    }

    // A speed code beyond the list is refused by the control: reported, and
    // the rest of the record and of the read go on.
    void refusedSpeedCodeIsReported() {
        startOn("pty", "2.3.1.0");
        // Speed code 9 is past the list; parity code 2 and delay 7 from the same record still take
        // effect.
        unit->unit().parameters[54] = Bytes({9, 2, 7});

        w->mnuLer->trigger();

        // Exactly one error prompt, titled "Erro" and carrying the invalid-property text.
        QCOMPARE(prompts->messages(), QStringList({ErroText(Failure::invalidProperty())}));
        QCOMPARE(prompts->shown().first().title, "Erro");
        QCOMPARE(w->cboSpeed->currentText(), "115200");
        QCOMPARE(w->cboParity->currentText(), "Odd");
        QCOMPARE(w->txtDelay->text(), "7");
        // txtPassword2 comes from 80, the last number asked, so the read ran to its end after the
        // error.
        QCOMPARE(w->txtPassword2->text(), "pw2");
        verifyEnded();
    }

    void unansweredParameterIsAskedUntilCancelled_data() { AddTransportRows(); }
    void unansweredParameterIsAskedUntilCancelled() {
        QFETCH(QString, transport);
        startOn(transport, "2.3.1.0");
        // 1000 is far more than the 18 requests this test lets through, so every request for 80
        // goes unanswered.
        int drops = 1000;
        dropRepliesTo(80, &drops);
        // The operator gives up during the third pass.
        connect(&unit->simulator(), &sim::Simulator::frameReceived, this, [this] {
            // With 16 numbers in the first pass and only 80 asked again after it, the 18th request
            // is the third one for 80. singleShot(0) queues the click so it runs from the event
            // loop while the read waits, not inside the frame handler.
            if (unit->simulator().receivedCount(63) == 18)
                QTimer::singleShot(0, w->progressBar2.get(),
                                   [this] { w->progressBar2->cmdCancel->click(); });
        });
        // Set beforehand so the checks after the read show that the read clears the flag itself.
        w->unitWait.cancel = true;

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList({kReadFailed}));
        // Still 18: the cancel stopped the read before any further request.
        QCOMPARE(unit->simulator().receivedCount(63), 18);
        // Values answered before the cancel stay in their fields.
        QCOMPARE(w->txtAPN2->text(), "apn2.net");
        verifyEnded();
        QVERIFY(!w->unitWait.cancel);
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
    }

    void memoryPartsByFirmware_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("ignoreAnswer");
        QTest::addColumn<QList<int>>("parts");
        QTest::addColumn<QString>("apn");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("apn2");
        // The parts column holds memory part numbers, each asked once with command 63.
        QTest::newRow("map 20b0 over pty")
            << "pty"
            << "2.3.0.2" << false << QList<int>{0, 1, 2, 3} << "gprs.net"
            << "user"
            << "apn2.net";
        QTest::newRow("map 20b0 over tcp")
            << "tcp"
            << "2.3.0.2" << false << QList<int>{0, 1, 2, 3} << "gprs.net"
            << "user"
            << "apn2.net";
        // 2.2.7 build 4 reads four parts but takes the APN and user name from other places than
        // map 20b0, and it shows no second profile.
        QTest::newRow("2.2.7 b4, four legacy parts")
            << "pty"
            << "2.2.7.4" << false << QList<int>{0, 1, 2, 3} << "segredo"
            << "user.part4"
            << "";
        QTest::newRow("answers ignored, three legacy parts")
            << "tcp"
            << "2.2.8.0" << true << QList<int>{0, 1, 2} << "gprs.net"
            << "keep"
            << "";
    }
    void memoryPartsByFirmware() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(bool, ignoreAnswer);
        QFETCH(QList<int>, parts);
        QFETCH(QString, apn);
        QFETCH(QString, username);
        QFETCH(QString, apn2);
        startOn(transport, firmware);
        storeMemoryParts(unit->unit());
        // ckIgnoreAnswer belongs to the properties dialog. It is cleared again right after the
        // read, before any QCOMPARE can return from the test early.
        Properties().ckIgnoreAnswer->setChecked(ignoreAnswer);
        // Marks the user name so rows whose layout has no user name show it unchanged.
        w->txtUsername->setText("keep");
        // Ticked so each row can show whether the read leaves encryption enabled.
        w->ckCriptografia->setChecked(true);

        w->mnuLer->trigger();
        Properties().ckIgnoreAnswer->setChecked(false);

        QCOMPARE(prompts->messages(), QStringList());
        // Command 9, the version query, goes out once however many parts are read.
        QCOMPARE(unit->simulator().receivedCount(9), 1);
        QCOMPARE(requestedNumbers(unit->simulator()), parts);
        QCOMPARE(w->txtNewId->text(), "1");
        QCOMPARE(w->txtPort->text(), "8080");
        QCOMPARE(w->txtAPN->text(), apn);
        QCOMPARE(w->txtUsername->text(), username);
        QCOMPARE(w->txtAPN2->text(), apn2);
        QCOMPARE(w->txtAPN2->isEnabled(), !apn2.isEmpty());
        // Among these rows only map 20b0 leaves the encryption switch enabled.
        QCOMPARE(w->ckCriptografia->isEnabled(), firmware == "2.3.0.2");
        verifyEnded();
    }

    // A text the read shows only in part (spaces and bytes outside 33 to 125
    // dropped, a text as long as its field's limit emptied) stays shown as
    // before, and the operator is told once which fields hold more than they
    // show: writing the shown text back would change the unit's value.
    void textsNotShownInFullAreNamedOnce_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<ParameterValues>("parameters");
        QTest::addColumn<int>("drops"); // replies to 47 dropped: the read takes another pass
        QTest::addColumn<QString>("username");
        QTest::addColumn<QStringList>("named");
        const QString apn = QStringLiteral("Parâmetros da Conexão 1 - APN (Access Point Name)");
        const QString user = QStringLiteral("Parâmetros da Conexão 1 - Usuário");
        const QString password = QStringLiteral("Parâmetros da Conexão 1 - Senha");
        // Three cases in one read: 30 letters, which reaches the APN's limit and is emptied, and
        // the spaces dropped from "tech user" and from "pass wd".
        const ParameterValues hidden{{46, QByteArray(30, 'a')}, {47, "tech user"}, {48, "pass wd"}};
        for (const char* transport : {"pty", "tcp"})
            QTest::addRow("%s: 2.3.1 b0", transport)
                << transport << "2.3.1.0" << hidden << 0 << "techuser"
                << QStringList{apn, user, password};
        // One dropped reply to 47 makes the read ask again, and the operator is still told only
        // once.
        QTest::newRow("tcp: 2.3.1 b0, two passes")
            << "tcp"
            << "2.3.1.0" << hidden << 1 << "techuser" << QStringList{apn, user, password};
        QTest::newRow("pty: 2.3.0 b4, a byte above 125")
            << "pty"
            << "2.3.0.4" << ParameterValues{{47, "caf" + Bytes({0xE9})}} << 0 << "caf"
            << QStringList{user};
        // 29 letters is one short of the limit and shows in full, so no field is named.
        QTest::newRow("pty: 2.3.1 b0, one below the limit")
            << "pty"
            << "2.3.1.0" << ParameterValues{{46, QByteArray(29, 'a')}} << 0 << "user"
            << QStringList{};
        QTest::newRow("tcp: 2.3.1 b0, nothing hidden")
            << "tcp"
            << "2.3.1.0" << ParameterValues{} << 0 << "user" << QStringList{};
        QTest::newRow("tcp: 2.2.9 b20 memory parts")
            << "tcp"
            << "2.2.9.20" << ParameterValues{{47, "tech user"}, {48, "pass wd"}} << 0 << "techuser"
            << QStringList{user, password};
        QTest::newRow("pty: 2.3.0 b2 map 20b0, second profile")
            << "pty"
            << "2.3.0.2" << ParameterValues{{73, "user 2"}} << 0 << "user"
            << QStringList{QStringLiteral("Parâmetros da Conexão 2 - Usuário")};
    }
    void textsNotShownInFullAreNamedOnce() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(ParameterValues, parameters);
        QFETCH(int, drops);
        QFETCH(QString, username);
        QFETCH(QStringList, named);
        startOn(transport, firmware);
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            unit->unit().parameters[quint8(it.key())] = it.value();
        // With drops at 0 the handler is connected but drops nothing.
        dropRepliesTo(47, &drops);

        w->mnuLer->trigger();

        // The expected result is one prompt listing the captions in read order, joined with ", "
        // and ending in a period, or no prompt when nothing is hidden.
        const QStringList said =
            named.isEmpty()
                ? QStringList{}
                : QStringList{QStringLiteral("A unidade guarda caracteres que a leitura não mostra "
                                             "em: ") +
                              named.join(QStringLiteral(", ")) + QLatin1Char('.')};
        QCOMPARE(prompts->messages(), said);
        QCOMPARE(w->txtUsername->text(), username);
        // Under 30 bytes the APN shows as sent; at 30 or more it is emptied. So 29 'a' show in
        // full and 30 'a' give an empty field.
        if (parameters.contains(46))
            QCOMPARE(w->txtAPN->text(), parameters.value(46).size() < 30
                                            ? QString::fromLatin1(parameters.value(46))
                                            : QString());
        // Every row that sets 48 sends "pass wd", whose space is dropped.
        if (parameters.contains(48))
            QCOMPARE(w->txtPassword->text(), "passwd");
        verifyEnded();
    }

    void silentUnit_data() { AddTransportRows(); }
    void silentUnit() {
        QFETCH(QString, transport);
        startOn(transport, "2.3.1.0");
        // With silent set the unit answers nothing, not even the version query.
        unit->faults().silent = true;
        // Set beforehand so the checks at the end show that the failed read clears it and disables
        // the cancel button.
        w->unitWait.cancel = true;

        w->mnuLer->trigger();

        // Without the version nothing is read.
        QCOMPARE(prompts->messages(), QStringList({kReadFailed}));
        QCOMPARE(requestedNumbers(unit->simulator()), QList<int>());
        // The marker 77 survives because no identifier was read.
        QCOMPARE(w->txtNewId->text(), "77");
        verifyEnded();
        QVERIFY(!w->unitWait.cancel);
        QVERIFY(!w->tbButton(frmTerminal::kCancelButton)->isEnabled());
    }

    // A reply that lacks what a field needs, or holds a check-box value other
    // than 0 or 1, leaves that field as it was and is reported once; a read
    // without the firmware version changes nothing.
    void incompleteReplies_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("versionReply"); // "", "none" or "short"
        QTest::addColumn<ParameterValues>("parameters");
        QTest::addColumn<PartValues>("parts");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("dutyCycle");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<QStringList>("messages");
        const QString id = QStringLiteral("Id NORVA, Id a ser gravado");
        // Each row names the fields a bad reply left as they were. newId "77" means the identifier
        // was not taken, and pin "keep" means the PIN kept what the test put there.
        QTest::newRow("parameter without its value")
            << "2.3.1.0"
            << "" << ParameterValues{{58, QByteArray()}} << PartValues{} << "77"
            << "1234" << false << false << QStringList{notChanged(id)};
        // Parameter 58 with one byte and 49 with two are too short for the identifier and IP 1,
        // which are named together. The duty-cycle and encryption replies are complete and read as
        // on.
        QTest::newRow("parameter value cut short")
            << "2.3.0.4"
            << "" << ParameterValues{{49, Bytes({10, 0})}, {58, Bytes({5})}} << PartValues{} << "77"
            << "1234" << true << true << QStringList{notChanged(id + QStringLiteral(", IP 1"))};
        // A four-byte part still gives identifier 5 but is too short for the PIN and the APN.
        QTest::newRow("memory part too short")
            << "2.2.8.0"
            << "" << ParameterValues{} << PartValues{{0, Bytes({5, 0, 15, 0})}} << "5"
            << "keep" << false << false
            << QStringList{
                   notChanged("PIN Number, Parâmetros da Conexão 1 - APN (Access Point Name)")};
        // A length byte of 255 at frame index 11 reaches past the 70-byte part, so only the PIN is
        // named.
        QTest::newRow("text length past the memory part")
            << "2.2.8.0"
            << "" << ParameterValues{}
            << PartValues{{0, memoryPart({{7, Bytes({5, 0})}, {11, Bytes({255})}})}} << "5"
            << "keep" << false << false << QStringList{notChanged("PIN Number")};
        QTest::newRow("no version reply") << "2.3.1.0"
                                          << "none" << ParameterValues{} << PartValues{} << "77"
                                          << "keep" << false << false << QStringList{kReadFailed};
        QTest::newRow("version reply too short")
            << "2.3.1.0"
            << "short" << ParameterValues{} << PartValues{} << "77"
            << "keep" << false << false << QStringList{kReadFailed};
        // 0xFF is neither 0 nor 1, so both boxes stay unticked and are named, while the other
        // replies still fill the identifier and the PIN.
        QTest::newRow("check-box bytes 0xFF, per parameter")
            << "2.3.0.4"
            << "" << ParameterValues{{89, Bytes({0xFF, 10, 60})}, {70, Bytes({0xFF})}}
            << PartValues{} << "1"
            << "1234" << false << false
            << QStringList{notChanged("Habilita Duty Cicle, Habilitar Criptografia")};
        // The same two bytes placed in memory parts. The PIN reads empty because part 0 holds a
        // zero length where its text begins.
        QTest::newRow("check-box bytes 0xFF, memory parts")
            << "2.2.9.20"
            << "" << ParameterValues{}
            << PartValues{{0, memoryPart({{7, Bytes({5, 0})}, {56, Bytes({0xFF, 10, 60})}})},
                          {2, memoryPart({{17, Bytes({0xFF})}})}}
            << "5"
            << "" << false << false
            << QStringList{notChanged("Habilita Duty Cicle, Habilitar Criptografia")};
    }
    void incompleteReplies() {
        QFETCH(QString, firmware);
        QFETCH(QString, versionReply);
        QFETCH(ParameterValues, parameters);
        QFETCH(PartValues, parts);
        QFETCH(QString, newId);
        QFETCH(QString, pin);
        QFETCH(bool, dutyCycle);
        QFETCH(bool, encryption);
        QFETCH(QStringList, messages);
        startOn("pty", firmware);
        storeMemoryParts(unit->unit());
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            unit->unit().parameters[quint8(it.key())] = it.value();
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            unit->unit().memoryParts[it.key()] = it.value();
        if (versionReply == "none")
            unit->faults().dropReplies = 3; // the query and both retries
        if (versionReply == "short")
            connect(&unit->simulator(), &sim::Simulator::frameReceived, this,
                    [this](const sim::Frame& f) {
                        // Set anew for every received frame, holding a reply only while the frame
                        // is the version query. Its payload is the three bytes 9, 2, 3, where the
                        // version entry in replyOfEachRequest carries five.
                        unit->faults().replaceReplies =
                            f.code() == 9 ? MontaComando(1, Reply::kAck, 3, Bytes({9, 2, 3}), false)
                                          : QByteArray();
                    });
        // Both start at "keep" so a row can show whether the read overwrote them.
        w->txtPIN->setText("keep");
        w->txtIP->setText("keep");

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), messages);
        QCOMPARE(w->txtNewId->text(), newId);
        // txtId follows a new identifier taken from the unit, and stays "1" when none was taken.
        QCOMPARE(w->txtId->text(), newId == "77" ? "1" : newId);
        QCOMPARE(w->txtPIN->text(), pin);
        QCOMPARE(w->ckEnableDutyCicle->isChecked(), dutyCycle);
        QCOMPARE(w->ckCriptografia->isChecked(), encryption);
        // A failed version query leaves every parameter unasked.
        if (messages == QStringList{kReadFailed})
            QCOMPARE(requestedNumbers(unit->simulator()), QList<int>());
        verifyEnded();
    }

    void emptyIdentifierOverTcp() {
        QVERIFY2(unit->start("tcp"), qPrintable(unit->errorString()));
        // With no identifier the read prompts once and stops before any frame reaches the unit.
        w->txtId->clear();

        w->mnuLer->trigger();

        const QString fill = QStringLiteral("Preencha campo ID NORVA!");
        QCOMPARE(prompts->messages(), QStringList({fill})); // said once, by the version query
        QCOMPARE(unit->simulator().receivedFrames().size(), 0);
        verifyEnded();
    }

    void replyText_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("text");
        // GetReplyText takes the length from payload byte 1 and the text after it. A length equal
        // to the limit gives an empty text, like the 30-letter APN.
        QTest::newRow("plain") << entry(Bytes({63, 4}) + "1234") << 5 << "1234";
        QTest::newRow("length 0") << entry(Bytes({63, 0})) << 30 << "";
        QTest::newRow("length at the limit") << entry(Bytes({63, 5}) + "12345") << 5 << "";
        // Of "a b", 0xE9, 126, 33 and 125, only a, b, '!' (33) and '}' (125) fall within 33 to
        // 125, so the text is "ab!}".
        QTest::newRow("spaces and high bytes dropped")
            << entry(Bytes({63, 7}) + "a b" + Bytes({0xE9, 126, 33, 125})) << 30 << "ab!}";
    }
    void replyText() {
        QFETCH(QByteArray, reply);
        QFETCH(int, limit);
        QFETCH(QString, text);
        QCOMPARE(GetReplyText(reply, limit), text);
    }

    // Each request has its own entry; a reply that names another parameter
    // or is no parameter reply answers nothing.
    void replyOfEachRequest() {
        QList<QByteArray> asked;
        for (const int number : {58, 57, 18, 46})
            asked << MontaComando(1, 63, 1, Vetor(number), false);
        // for58 and for57 differ in their fourth payload byte, 58 or 57; other is a version reply,
        // not a parameter reply.
        const QByteArray for58 = entry(Bytes({63, 1, 0, 58}));
        const QByteArray for57 = entry(Bytes({63, 15, 0, 57}));
        const QByteArray other = entry(Bytes({9, 2, 3, 1, 0}));
        const QList<QByteArray> replies{for58, for58, other};

        // With true, a reply is found by the parameter it names: 58 finds for58, and 57 finds
        // nothing because no reply names it.
        QCOMPARE(ReplyFor(58, asked, replies, true), for58);
        QCOMPARE(ReplyFor(57, asked, replies, true), QByteArray());
        // With false, a reply goes by position: 57 was asked second and gets the second reply,
        // for58, whatever it names. 18 gets other, which answers nothing, and 46, asked fourth,
        // has no fourth reply.
        QCOMPARE(ReplyFor(57, asked, replies, false), for58);
        QCOMPARE(ReplyFor(18, asked, replies, false), QByteArray());
        QCOMPARE(ReplyFor(46, asked, replies, false), QByteArray()); // the pass ended before it
        // The one-byte entry is passed over, and for57 is still found.
        QCOMPARE(ReplyFor(57, asked, {QByteArray(1, '\0'), for57}, true), for57);
    }

    void requestRemoval() {
        QList<QByteArray> requests;
        QStringList captions;
        // Each caption is the number followed by the list size, giving "581", "572" and "583", so
        // the test can see which 58 goes.
        for (int number : {58, 57, 58}) {
            requests << MontaComando(1, 63, 1, Vetor(number), false);
            captions << QString::number(number) + QString::number(requests.size());
        }
        // Only the first request for 58 goes, and its caption with it, which keeps the two lists
        // aligned. A number that was never asked leaves the requests at two.
        RemoveRequest(58, requests, captions);
        QCOMPARE(captions, QStringList({"572", "583"}));
        QCOMPARE(requests.first(), MontaComando(1, 63, 1, Vetor(57), false));
        RemoveRequest(18, requests, captions);
        QCOMPARE(requests.size(), 2);
    }
};

// QTEST_MAIN supplies main() and runs each private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_Read)
#include "tst_read.moc"
