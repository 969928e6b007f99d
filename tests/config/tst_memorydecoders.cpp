// The parameter-memory decoders over replies laid out byte by byte: which
// field each index fills for each firmware, and what a short reply reports.
#include "config/MemoryDecoders.h"
#include "platform/Prompts.h"
#include "runner/CommandView.h"
#include "support/TestBytes.h"
#include "unit/UnitParameters.h"

#include <QTest>

#include <map>

namespace {

using Layout = std::map<int, QByteArray>;

// A reply frame of lastIndex + 1 bytes: start byte, code 254, the given bytes
// at their indexes, zeros elsewhere, the end byte last.
QByteArray reply(const Layout& at, int lastIndex) {
    // The frame starts as all zeros, so byte 6, where the payload begins, and any index no layout
    // names read as zero.
    QByteArray frame(lastIndex + 1, '\0');
    frame[0] = '\x7E';
    frame[3] = '\xFE';
    for (const auto& [index, bytes] : at)
        frame.replace(index, bytes.size(), bytes);
    frame.truncate(lastIndex + 1);         // a layout may reach past a short reply's end
    // The length covers indexes 6 through lastIndex - 3, and the last three bytes are the CRC
    // place and the end byte. For example, lastIndex 60 gives 61 - 9 = 52, written as the low byte
    // at 4 and the high byte at 5.
    const int payload = lastIndex + 1 - 9; // after the header, before CRC and end byte
    frame[4] = char(payload & 0xFF);
    frame[5] = char(payload >> 8);
    // Written after the layout, so the end byte wins over any layout byte that lands on lastIndex.
    frame[lastIndex] = '\x7F';
    return frame;
}

// Builds a length-prefixed text: text("1234") gives the byte 4 and then the four characters, five
// bytes in all. The length must fit in one byte.
QByteArray text(const QByteArray& characters) {
    return char(characters.size()) + characters;
}

// What a read shows outside the parameter set: the firmware and signal captions.
class CaptionView : public CommandView {
public:
    // Both captions start as "keep" so a row can tell an untouched caption from one the decoder
    // set, even to empty.
    QString firmware = QStringLiteral("keep");
    QString signal = QStringLiteral("keep");

    // The progress, status, end and focus calls are not under test here and do nothing.
    void showProgress(int, const QString&) override {}
    QString statusText() const override { return {}; }
    void endCommand() override {}
    void focusField(ParameterField) override {}
    void showFirmwareCaption(const QString& caption) override { firmware = caption; }
    void showSignalCaption(const QString& caption) override { signal = caption; }
};

// Booleans become "1" and "0" so they compare in the same string map as the texts.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// "name" the value of the field the main window shows in that control;
// "name:enabled" whether that control is enabled, as its group and its own
// availability (or, for the duty-cycle times, their check) make it.
QString shown(const UnitParameters& p, const CaptionView& view, const QString& key) {
    using F = ParameterField;
    const ParameterAvailability& a = p.availability;
    const QMap<QString, F> texts{{"txtId", F::Id},
                                 {"txtNewId", F::NewId},
                                 {"txtTmpAutentica", F::TmpAutentica},
                                 {"txtPIN", F::PIN},
                                 {"txtAPN", F::APN},
                                 {"txtUsername", F::Username},
                                 {"txtPassword", F::Password},
                                 {"txtAPN2", F::APN2},
                                 {"txtUsername2", F::Username2},
                                 {"txtPassword2", F::Password2},
                                 {"txtIP", F::IP},
                                 {"txtIP2", F::IP2},
                                 {"txtPort", F::Port},
                                 {"txtPort2", F::Port2},
                                 {"txtDelay", F::Delay},
                                 {"txtDutyCicleOn", F::DutyCicleOn},
                                 {"txtDutyCicleTotal", F::DutyCicleTotal}};
    // Every entry is built on each call. A speed or parity of -1, meaning no selection, shows as
    // an empty string.
    const QMap<QString, QString> others{
        {"cboSpeed", p.speed >= 0 ? SpeedEntries().value(p.speed) : QString()},
        {"cboParity", p.parity() >= 0 ? ParityEntries().value(p.parity()) : QString()},
        {"ckStopBit", flag(p.stopBit())},
        {"ckCriptografia", flag(p.criptografia)},
        {"ckEnableDutyCicle", flag(p.enableDutyCicle)},
        {"lblFirmware", view.firmware},
        {"lblSinal", view.signal},
        {"txtAPN2:enabled", flag(a.secondProfileGroup && a.secondProfileFields)},
        {"lblPassword2:enabled", flag(a.secondProfileGroup)},
        {"frameConexao2:enabled", flag(a.secondProfileGroup)},
        {"ckCriptografia:enabled", flag(a.securityGroup && a.encryptionBox)},
        {"frameSeguranca:enabled", flag(a.securityGroup)},
        {"ckEnableDutyCicle:enabled", flag(a.dutyCycleBox)},
        {"txtDutyCicleTotal:enabled", flag(p.enableDutyCicle)}};
    // Line-edit keys read the field's text through p.text, and any other key comes from others. A
    // key in neither returns "no field" plus the key, so a misspelled row fails its compare
    // instead of matching an empty value.
    if (texts.contains(key))
        return *p.text(texts.value(key));
    return others.value(key, QStringLiteral("no field ") + key);
}

using Fields = QMap<QString, QString>;

// A reply of version 2.2.9 build 20, laid out as in the firmware-version test. Legacy part 2 takes
// its caption from it, which the "legacy 2, addresses" row expects as "Firmware:  2. 2. 9b 20".
const QByteArray kVersion = Bytes({0x7E, 1, 0, 0xFE, 5, 0, 9, 2, 2, 9, 20, 0, 0, 0x7F});

// Decodes one part and shows the read's report, as the read does at its end.
void decode(UnitParameters& p, CommandView& view, const QString& part, int v, bool security,
            const QByteArray& r) {
    // The three flags after v follow the row's number and columns. The first is set from 22802 on,
    // the second is the row's security column, and the third is set for 22920 to 22999 and from
    // 23004 on. These are the same starts the S and H bands have in the firmware-version test.
    const LegacyBands bands{v, v >= 22802, security, (v >= 22920 && v < 23000) || v >= 23004};
    ReadReport report;
    // Part names are matched in order, and any other name runs 20b0 part 4.
    if (part == "legacy1")
        LegacyPart1(p, view, report, r, bands);
    else if (part == "legacy2")
        LegacyPart2(p, view, report, r, bands, kVersion);
    else if (part == "legacy3")
        LegacyPart3(p, view, report, r, bands);
    else if (part == "legacy4")
        LegacyPart4(p, view, report, r);
    else if (part == "20b0-1")
        cmdLer_20b0_Part1(p, view, report, r);
    else if (part == "20b0-2")
        cmdLer_20b0_Part2(p, view, report, r);
    else if (part == "20b0-3")
        cmdLer_20b0_Part3(p, view, report, r);
    else
        cmdLer_20b0_Part4(p, view, report, r);
    report.show();
}

// Builds the single report a read shows, which names by caption each control the read left
// unchanged.
QString notChanged(const QString& captions) {
    return QStringLiteral("Resposta incompleta do equipamento; não foram alterados: ") + captions;
}

// In kPart1, 0x2C, 0x01 at 7 is the little-endian id 0x012C = 44 + 256 = 300, and 15 at 9 is the
// authentication time. The PIN, APN and user texts follow, and at 56 come the duty-cycle box, on
// time and total time (1, 10, 60).
const Layout kPart1{{7, Bytes({0x2C, 0x01})}, {9, Bytes({15, 0})}, {11, text("1234")},
                    {16, text("gprs.net")},   {46, text("user")},  {56, Bytes({1, 10, 60})}};
// In kPart2 the ports are little-endian: 0x1F90 = 8080 at 10 and 0x50 = 80 at 12. Two four-byte
// addresses follow, then two host-name texts for the bands that read names.
const Layout kPart2{{7, Bytes({7, 255, 3})},     {10, Bytes({0x90, 0x1F})},
                    {12, Bytes({0x50, 0})},      {14, Bytes({10, 0, 0, 1})},
                    {18, Bytes({10, 0, 0, 2})},  {22, text("host.example")},
                    {52, text("backup.example")}};
// kPart3 holds the password text at 7 and the encryption byte at 17, then the second profile's
// APN, user and password texts.
const Layout kPart3{{7, text("segredo")},
                    {17, Bytes({1})},
                    {18, text("apn2.net")},
                    {48, text("user2")},
                    {58, text("pw2")}};
// With 9 at 17, the 20b0 part 3 decoder takes the long form, reading encryption at 37 and the
// second APN at 38. The short form's 1 keeps them at 17 and 18.
const Layout kPart3Long{
    {7, text("segredo")}, {17, Bytes({9})}, {37, Bytes({1})}, {38, text("apn2.long")}};
// kPart4's two texts are read as the first-profile user by legacy part 4, and as the second
// profile's user and password by 20b0 part 4.
const Layout kPart4{{7, text("user2b")}, {37, text("pw2b")}};

} // namespace

class MemoryDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void decoders_data();
    void decoders();
};

void MemoryDecoderTest::decoders_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("v");
    QTest::addColumn<bool>("security");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("legacy 1, 2.2.8")
        << "legacy1" << 22800 << false << reply(kPart1, 60)
        << Fields{{"txtId", "300"},          {"txtNewId", "300"},    {"txtTmpAutentica", "15"},
                  {"txtPIN", "1234"},        {"txtAPN", "gprs.net"}, {"txtUsername", "keep"},
                  {"txtDutyCicleOn", "keep"}}
        << QStringList();
    // At 2.2.7 b4, the F band, the four legacy parts shift. Part 1 leaves the APN alone, part 2's
    // first host text fills the password, and part 3's first text fills the APN.
    QTest::newRow("legacy 1, 2.2.7 b4: no APN")
        << "legacy1" << 22704 << false << reply(kPart1, 60)
        << Fields{{"txtPIN", "1234"}, {"txtAPN", "keep"}} << QStringList();
    QTest::newRow("legacy 1, 2.2.9 b20: duty cycle and user")
        << "legacy1" << 22920 << false << reply(kPart1, 70)
        << Fields{{"ckEnableDutyCicle", "1"},
                  {"txtDutyCicleOn", "10"},
                  {"txtDutyCicleTotal", "60"},
                  {"txtUsername", "user"}}
        << QStringList();
    // With lastIndex 50 the payload ends at 47, so the duty-cycle bytes at 56 are outside it. The
    // three duty controls keep their values and go into one report, while the username comes out
    // empty.
    QTest::newRow("legacy 1, 2.2.9 b20, ends at 50")
        << "legacy1" << 22920 << false << reply(kPart1, 50)
        << Fields{{"txtDutyCicleOn", "keep"}, {"txtUsername", ""}}
        << QStringList{notChanged("Habilita Duty Cicle, Tempo On, Tempo Total")};
    Layout noUser = kPart1;
    noUser[46] = Bytes({255});
    // A length byte of 255 at the username leaves the field as it was and, unlike a text running
    // past the end, adds no report.
    QTest::newRow("legacy 1, user 255 kept") << "legacy1" << 22920 << false << reply(noUser, 70)
                                             << Fields{{"txtUsername", "keep"}} << QStringList();
    Layout longPin = kPart1;
    longPin[11] = Bytes({255});
    // Texts reaching past the payload (the APN at 16 too) are left as they were, in one report.
    QTest::newRow("legacy 1, PIN past the end")
        << "legacy1" << 22800 << false << reply(longPin, 20)
        << Fields{{"txtId", "300"}, {"txtPIN", "keep"}, {"txtAPN", "keep"}}
        << QStringList{notChanged("PIN Number, Parâmetros da Conexão 1 - APN (Access Point Name)")};
    QTest::newRow("legacy 2, addresses")
        << "legacy2" << 22800 << false << reply(kPart2, 60)
        << Fields{{"cboSpeed", "1200"},   {"cboParity", "Even"},
                  {"txtDelay", "3"},      {"txtPort", "8080"},
                  {"txtPort2", "80"},     {"txtIP", "10.0.0.1"},
                  {"txtIP2", "10.0.0.2"}, {"lblFirmware", "Firmware:  2. 2. 9b 20"},
                  {"txtPassword", "keep"}}
        << QStringList();
    QTest::newRow("legacy 2, host names")
        << "legacy2" << 22920 << false << reply(kPart2, 70)
        << Fields{{"txtIP", "host.example"}, {"txtIP2", "backup.example"}} << QStringList();
    QTest::newRow("legacy 2, 2.2.7 b4: password")
        << "legacy2" << 22704 << false << reply(kPart2, 70)
        << Fields{{"txtPassword", "host.example"}} << QStringList();
    QTest::newRow("legacy 3, second profile and security")
        << "legacy3" << 22920 << true << reply(kPart3, 70)
        << Fields{{"txtPassword", "segredo"},      {"txtAPN2", "apn2.net"},
                  {"txtUsername2", "user2"},       {"txtPassword2", "pw2"},
                  {"ckCriptografia", "1"},         {"ckCriptografia:enabled", "1"},
                  {"frameSeguranca:enabled", "1"}, {"frameConexao2:enabled", "1"}}
        << QStringList();
    // lastIndex 63 ends the payload at 60. The second password declares three characters at 59 to
    // 61, but only two are inside, so the text is cut to "pw" with no report.
    QTest::newRow("legacy 3, bounded by the payload's end")
        << "legacy3" << 22920 << true << reply(kPart3, 63) << Fields{{"txtPassword2", "pw"}}
        << QStringList();
    Layout erased = kPart3;
    erased[17] = Bytes({0xFF});
    // 0xFF in the encryption byte unticks the box and reports it, yet the texts after it are still
    // decoded.
    QTest::newRow("legacy 3, encryption byte 0xFF")
        << "legacy3" << 22920 << true << reply(erased, 70)
        << Fields{{"ckCriptografia", "0"}, {"txtAPN2", "apn2.net"}}
        << QStringList{notChanged("Habilitar Criptografia")};
    // lastIndex 59 ends the payload at 56, so the password's length byte at 58 is itself outside.
    // The field stays as it was and is reported.
    QTest::newRow("legacy 3, password length past the payload")
        << "legacy3" << 22920 << true << reply(kPart3, 59) << Fields{{"txtPassword2", "keep"}}
        << QStringList{notChanged("Parâmetros da Conexão 2 - Senha")};
    // Below both bands, the second profile is emptied and its controls and the security frame are
    // disabled.
    QTest::newRow("legacy 3, neither band") << "legacy3" << 22700 << false << reply(kPart3, 70)
                                            << Fields{{"txtAPN2", ""},
                                                      {"txtAPN2:enabled", "0"},
                                                      {"lblPassword2:enabled", "0"},
                                                      {"frameConexao2:enabled", "0"},
                                                      {"ckCriptografia", "0"},
                                                      {"frameSeguranca:enabled", "0"}}
                                            << QStringList();
    QTest::newRow("legacy 3, 2.2.7 b4: APN")
        << "legacy3" << 22704 << false << reply(kPart3, 70)
        << Fields{{"txtAPN", "segredo"}, {"txtPassword", "keep"}} << QStringList();
    QTest::newRow("legacy 4") << "legacy4" << 22704 << false << reply(kPart4, 50)
                              << Fields{{"txtUsername", "user2b"}} << QStringList();
    QTest::newRow("20b0 1") << "20b0-1" << 23002 << false << reply(kPart1, 60)
                            << Fields{{"txtId", "300"},
                                      {"txtPIN", "1234"},
                                      {"txtAPN", "gprs.net"},
                                      {"txtUsername", "user"},
                                      {"txtDutyCicleOn", "keep"}}
                            << QStringList();
    QTest::newRow("20b0 1, PIN past the end")
        << "20b0-1" << 23002 << false << reply(longPin, 20)
        << Fields{{"txtTmpAutentica", "15"}, {"txtPIN", "keep"}, {"txtAPN", "keep"}}
        << QStringList{notChanged("PIN Number, Parâmetros da Conexão 1 - APN (Access Point Name)")};
    Layout withSignal = kPart2;
    withSignal[25] = Bytes({17});
    QTest::newRow("20b0 2, with the signal")
        << "20b0-2" << 23002 << false << reply(withSignal, 28)
        << Fields{{"cboSpeed", "1200"},          {"txtIP", "10.0.0.1"},
                  {"lblSinal", "Sinal:  17 dB"}, {"ckEnableDutyCicle:enabled", "0"},
                  {"txtDutyCicleOn", ""},        {"txtDutyCicleTotal:enabled", "0"}}
        << QStringList();
    Layout twoStopBits = kPart2;
    twoStopBits[7] = Bytes({2, 3, 0});
    // lastIndex 27 ends the payload at 24, so the signal byte at 25 is left out and the caption
    // keeps its value. The previous row's lastIndex 28 takes in index 25 and shows 17 dB.
    QTest::newRow("20b0 2, short, two stop bits")
        << "20b0-2" << 23002 << false << reply(twoStopBits, 27)
        << Fields{{"cboSpeed", "19200"},
                  {"ckStopBit", "1"},
                  {"cboParity", "None"},
                  {"lblSinal", "keep"},
                  {"txtDutyCicleOn", "0"}}
        << QStringList();
    QTest::newRow("20b0 3, short form")
        << "20b0-3" << 23002 << false << reply(kPart3, 70)
        << Fields{{"txtPassword", "segredo"}, {"ckCriptografia", "1"},
                  {"txtAPN2", "apn2.net"},    {"txtUsername2", "user2"},
                  {"txtPassword2", "pw2"},    {"frameConexao2:enabled", "1"}}
        << QStringList();
    QTest::newRow("20b0 3, long form")
        << "20b0-3" << 23002 << false << reply(kPart3Long, 70)
        << Fields{{"ckCriptografia", "1"}, {"txtAPN2", "apn2.long"}, {"txtUsername2", "keep"}}
        << QStringList();
    Layout erasedLong = kPart3Long;
    erasedLong[37] = Bytes({0xFF});
    QTest::newRow("20b0 3, long form, encryption byte 0xFF")
        << "20b0-3" << 23002 << false << reply(erasedLong, 70)
        << Fields{{"ckCriptografia", "0"}, {"txtAPN2", "apn2.long"}}
        << QStringList{notChanged("Habilitar Criptografia")};
    // lastIndex 19 ends the payload at 16, before the form byte at 17. The password at 7 is read,
    // but encryption and all of the second profile stay as they were and go into one report.
    QTest::newRow("20b0 3, too short for the form byte")
        << "20b0-3" << 23002 << false << reply(kPart3, 19)
        << Fields{{"txtPassword", "segredo"}, {"ckCriptografia", "0"}, {"txtAPN2", "keep"}}
        << QStringList{notChanged("Habilitar Criptografia, Parâmetros da Conexão 2 - APN (Access "
                                  "Point Name), Parâmetros da Conexão 2 - Usuário, Parâmetros da "
                                  "Conexão 2 - Senha")};
    QTest::newRow("20b0 4") << "20b0-4" << 23002 << false << reply(kPart4, 50)
                            << Fields{{"txtUsername2", "user2b"}, {"txtPassword2", "pw2b"}}
                            << QStringList();
    // lastIndex 9 gives a one-byte payload at index 6, so the text at 7 is left out, here with no
    // report.
    QTest::newRow("20b0 4, too short") << "20b0-4" << 23002 << false << reply(kPart4, 9)
                                       << Fields{{"txtUsername2", "keep"}} << QStringList();
}

void MemoryDecoderTest::decoders() {
    QFETCH(QString, part);
    QFETCH(int, v);
    QFETCH(bool, security);
    QFETCH(QByteArray, reply);
    QFETCH(Fields, fields);
    QFETCH(QStringList, messages);
    UnitParameters p;
    CaptionView view;
    // The script is live before decode runs, so the report that decode shows at its end is
    // captured.
    Prompts::Script prompts;
    // Every text field starts as "keep", so a row expecting "keep" proves the decoder left that
    // field alone.
    for (ParameterField field : kTextFields)
        *p.text(field) = "keep";
    // Parity starts at 1 rather than None, so a row that ends at None shows the decode moved it.
    p.setParity(1);

    decode(p, view, part, v, security, reply);

    // Only the keys a row lists are compared, so other fields may change freely.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        QCOMPARE(shown(p, view, it.key()), it.value());
    QCOMPARE(prompts.messages(), messages);
}

QTEST_MAIN(MemoryDecoderTest)
#include "tst_memorydecoders.moc"
