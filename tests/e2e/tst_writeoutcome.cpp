// The window-free write against the unit simulator: what it tells its caller,
// so that a caller without a window (a script) knows whether the unit holds
// the set, and which check failed when one did.
#include "config/WriteParameters.h"
#include "platform/Prompts.h"
#include "sim/UnitState.h"
#include "support/RecordingView.h"
#include "support/SimulatorFixture.h"

#include <QTest>

namespace {

// A complete, valid parameter set with numeric server addresses.
UnitParameters parameterSet() {
    // Every field holds a value that passes its check, so a row in outcome_data that overrides one
    // field tests only that field's check; the "whole set over pty" row expects Written with no
    // failed rule and no prompt.
    UnitParameters p;
    p.id = "1";
    p.hwPassword = "8073";
    p.newId = "1";
    p.pin = "1234";
    p.apn = "gprs.net";
    p.password = "segredo";
    p.apn2 = "apn2.net";
    p.username2 = "user2";
    p.ip = "10.0.0.1";
    p.port = "8080";
    p.tmpAutentica = "15";
    p.fone1 = "9912345";
    p.speed = 4;    // 9600
    p.setParity(2); // Odd
    p.delay = "5";
    p.criptografia = true;
    p.enableDutyCicle = true;
    p.dutyCicleOn = "10";
    p.dutyCicleTotal = "60";
    return p;
}

// The codes of the frames the unit received after the version query, in order.
QList<int> writtenCodes(const sim::Simulator& unit) {
    // removeAll drops every frame with code 9 wherever it occurs, not only the first, so no
    // expected list in outcome_data ever contains 9.
    QList<int> codes = ReceivedCodes(unit);
    codes.removeAll(9);
    return codes;
}

// Sentinels for the int columns: kNoRule in "rule" means no check is expected to fail, and
// kNoField in "field" means the parameter set is written unchanged.
constexpr int kNoRule = -1;
constexpr int kNoField = -1;

} // namespace

class tst_WriteOutcome : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the transport, the write group, the firmware text the simulator reports, an
    // optional one-field override, and the expected result, failed rule, prompt texts in order and
    // written frame codes.
    void outcome_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("field"); // the field set to value, or none
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("codes");
        // These lambdas turn the enums into ints to match the int columns; outcome() casts them
        // back.
        const auto group = [](WriteGroup g) { return static_cast<int>(g); };
        const auto field = [](ParameterField f) { return static_cast<int>(f); };
        const auto result = [](WriteResult r) { return static_cast<int>(r); };
        QTest::newRow("whole set over pty")
            << "pty" << group(WriteGroup::All) << "2.2.8.1" << kNoField << QString()
            << result(WriteResult::Written) << kNoRule << QStringList()
            << QList<int>{58, 18, 46, 47, 48, 49, 61, 50, 62, 51, 57, 3, 54};
        QTest::newRow("serial port over tcp")
            << "tcp" << group(WriteGroup::SerialPort) << "2.3.0.0" << kNoField << QString()
            << result(WriteResult::Written) << kNoRule << QStringList() << QList<int>{54};
        // An empty HwPassword fails rule R1 before any frame is sent, so no codes are expected,
        // and the rule's message is also the only prompt.
        QTest::newRow("no password")
            << "pty" << group(WriteGroup::All) << "2.2.9.20" << field(ParameterField::HwPassword)
            << QString() << result(WriteResult::CheckFailed) << static_cast<int>(Rule::R1)
            << QStringList{"Preencha o campo Senha!"} << QList<int>();
        QTest::newRow("address checked by number")
            << "tcp" << group(WriteGroup::Servers) << "2.3.0.0" << field(ParameterField::IP)
            << "192.168.0" << result(WriteResult::CheckFailed) << static_cast<int>(Rule::R6)
            << QStringList{"Campo IP incorreto!"} << QList<int>();
        // A check-free refusal: the result is ValueRefused with no failed rule, yet a prompt is
        // still shown and nothing reaches the unit.
        QTest::newRow("authentication time 256")
            << "pty" << group(WriteGroup::All) << "2.2.9.20" << field(ParameterField::TmpAutentica)
            << "256" << result(WriteResult::ValueRefused) << kNoRule
            << QStringList{"Erro 6, Overflow"} << QList<int>();
        QTest::newRow("no SIM card 2")
            << "pty" << group(WriteGroup::SimCard2) << "2.2.8.1" << kNoField << QString()
            << result(WriteResult::NotWritten) << kNoRule
            << QStringList{"Não foi possível gravar todas as configurações. Tente novamente."}
            << QList<int>();
    }
    void outcome() {
        QFETCH(QString, transport);
        QFETCH(int, group);
        QFETCH(QString, firmware);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(int, rule);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, codes);
        // The simulator must be running on the row's transport, and report the row's firmware,
        // before WriteParameters is called, because the expected frames and results depend on
        // both.
        SimulatorFixture unit;
        QVERIFY2(unit.start(transport), qPrintable(unit.errorString()));
        QVERIFY(sim::setFirmwareFromText(unit.unit(), firmware));
        UnitParameters p = parameterSet();
        // Only the chosen field is replaced, through the pointer p.text() returns; with "value"
        // empty, as in "no password", the field is cleared.
        if (field != kNoField)
            *p.text(static_cast<ParameterField>(field)) = value;
        // Both recorders exist before the write so that prompts.messages() and the view's fields
        // hold everything WriteParameters produced.
        Prompts::Script prompts;
        RecordingView view;

        const WriteOutcome outcome = WriteParameters(p, static_cast<WriteGroup>(group), view);

        QCOMPARE(static_cast<int>(outcome.result), result);
        // failedRule must be present exactly when the row names a rule, so ValueRefused and
        // NotWritten rows must leave it empty.
        QCOMPARE(outcome.failedRule.has_value(), rule != kNoRule);
        if (outcome.failedRule) {
            QCOMPARE(static_cast<int>(outcome.failedRule->rule), rule);
            // The rule's message must equal the first expected prompt, and the view must have
            // moved focus to the failed rule's field.
            QCOMPARE(outcome.failedRule->message, messages.value(0));
            QCOMPARE(view.focused, std::optional(outcome.failedRule->field));
        }
        // The whole prompt list is compared in order, so a successful write must raise no prompt
        // at all.
        QCOMPARE(prompts.messages(), messages);
        QCOMPARE(writtenCodes(unit.simulator()), codes);
        // Only a write that ran its queue ends the command; every one leaves no progress shown.
        const bool ran =
            outcome.result == WriteResult::Written || outcome.result == WriteResult::NotWritten;
        QCOMPARE(view.ended, ran ? 1 : 0);
        // last() needs at least one progress entry, so every write, even one stopped by a check,
        // must report progress and finish on (0, empty text).
        QCOMPARE(view.progress.last(), qMakePair(0, QString()));
    }

    // A silent unit over tcp: the write still ends the command once, gives NotWritten with the
    // retry prompt, and the unit records no frame other than code 9.
    void silentUnitIsNotWritten() {
        SimulatorFixture unit;
        QVERIFY2(unit.start("tcp"), qPrintable(unit.errorString()));
        unit.faults().silent = true;
        Prompts::Script prompts;
        RecordingView view;
        const WriteOutcome outcome = WriteParameters(parameterSet(), WriteGroup::All, view);
        QCOMPARE(outcome.result, WriteResult::NotWritten);
        QCOMPARE(prompts.messages(),
                 QStringList{"Não foi possível gravar todas as configurações. Tente novamente."});
        QCOMPARE(view.ended, 1);
        QCOMPARE(writtenCodes(unit.simulator()), QList<int>());
    }
};

QTEST_MAIN(tst_WriteOutcome)
#include "tst_writeoutcome.moc"
