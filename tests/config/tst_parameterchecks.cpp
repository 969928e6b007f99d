/*
 * Tests the checks run on the parameter set before a write, and the coupling rules kept by the
 * frmTerminal window and by UnitParameters. AddressPasses and each Rule are driven through
 * RulePasses and FirstFailedRule. A failure is shown through ShowRuleFailure: a Prompts::Script
 * catches its message box and a RecordingView its focus request. The stop-bit and parity rows run
 * once against the window's widgets and once against UnitParameters, expecting the same outcome
 * from both. The remaining tests build a frmTerminal to check which controls are enabled, text
 * selection on focus and the unsaved-changes flag.
 */
#include "app/ParameterWindowRules.h"
#include "app/frmTerminal.h"
#include "config/ParameterChecks.h"
#include "platform/Prompts.h"
#include "support/RecordingView.h"
#include "unit/UnitParameters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Sets the field a rule reads: a text, or a list index for speed and parity.
void setField(UnitParameters& p, ParameterField field, const QString& text, int index) {
    // p.text returns a pointer only for text fields. Any other field is taken as a list index:
    // Speed goes to speed, and every remaining field goes to parity.
    if (QString* value = p.text(field))
        *value = text;
    else if (field == ParameterField::Speed)
        p.speed = index;
    else
        p.setParity(index);
}

} // namespace

// The checks a write applies before it sends anything, and the rules the
// window and the parameter set keep by themselves.
class ParameterChecksTest : public QObject {
    Q_OBJECT

private slots:
    void addressCheck_data();
    void addressCheck();
    void rule_data();
    void rule();
    void firstFailingRuleEndsTheCheck();
    void hostNamesSkipTheAddressRules_data();
    void hostNamesSkipTheAddressRules();
    void stopBitsFollowParity_data();
    void stopBitsFollowParity();
    void loadedParityBeforeStopBitsEndsAsNone_data();
    void loadedParityBeforeStopBitsEndsAsNone();
    void dutyCycleTimesFollowTheirBox();
    void keyFieldStaysDisabled();
    void textFieldSelectsAllOnFocus();
    void editsRaiseUnsavedChanges();
};

void ParameterChecksTest::addressCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passes");
    // Going by the rows, an address needs four dot-separated parts, and a part read as a number
    // above 255 or below 0 fails. Only a part's leading number counts, so letters and "10x" pass.
    // An empty fourth part passes, and anything after a fourth dot is not read.
    QTest::newRow("dotted quad") << "192.168.0.1" << true;
    QTest::newRow("third dot missing") << "192.168.0" << false;
    QTest::newRow("fourth part 300") << "10.0.0.300" << false;
    QTest::newRow("first part 256") << "256.0.0.1" << false;
    QTest::newRow("negative part") << "-1.0.0.1" << false;
    QTest::newRow("letters pass the check") << "a.b.c.d" << true;
    QTest::newRow("after a fourth dot not examined") << "1.2.3.4.999" << true;
    QTest::newRow("empty fourth part") << "1.2.3." << true;
    QTest::newRow("part spans its first character") << "1..2.3" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading number of a part") << "10x.0.0.1" << true;
}

void ParameterChecksTest::addressCheck() {
    QFETCH(QString, address);
    QFETCH(bool, passes);
    QCOMPARE(AddressPasses(address), passes);
}

// Every rule with the field it reads set to a text (line edits) or an index (lists).
void ParameterChecksTest::rule_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message"); // empty: the rule passes
    // Text rows carry index 0 and list rows an empty text, so each row sets only the column its
    // rule reads.
    auto row = [](const char* name, Rule rule, const QString& text, const char* message) {
        QTest::newRow(name) << static_cast<int>(rule) << text << 0 << QString::fromUtf8(message);
    };
    auto listRow = [](const char* name, Rule rule, int index, const char* message) {
        QTest::newRow(name) << static_cast<int>(rule) << QString() << index
                            << QString::fromUtf8(message);
    };
    row("R1 empty password", Rule::R1, "", "Preencha o campo Senha!");
    // Only an empty text fails, and a single space counts as filled.
    row("R1 a space is not empty", Rule::R1, " ", "");
    row("R2 empty new id", Rule::R2, "", "Preencha campo ID do Hardware!");
    row("R2 new id", Rule::R2, "7", "");
    row("R3 empty id", Rule::R3, "", "Preencha campo ID NORVA!");
    row("R3 id", Rule::R3, "12", "");
    row("R4 four digits", Rule::R4, "1234", "");
    row("R4 letter among four", Rule::R4, "12a4", "Campo PIN invalido!");
    row("R4 three digits", Rule::R4, "123", "Campo PIN invalido!");
    row("R4 five digits", Rule::R4, "12345", "Campo PIN invalido!");
    row("R4 empty", Rule::R4, "", "Campo PIN invalido!");
    row("R5 empty APN", Rule::R5, "", "Preencha campo APN!");
    row("R5 APN", Rule::R5, "internet", "");
    row("R6 address", Rule::R6, "192.168.0.1", "");
    row("R6 third dot missing", Rule::R6, "192.168.0", "Campo IP incorreto!");
    row("R7 port 0", Rule::R7, "0", "Porta remota incorreta!");
    row("R7 port 65536", Rule::R7, "65536", "Porta remota incorreta!");
    row("R7 port 65535", Rule::R7, "65535", "");
    // Ports are read by their leading number, so 80abc counts as 80, and they pass from 1 through
    // 65535.
    row("R7 80abc reads as 80", Rule::R7, "80abc", "");
    row("R8 empty second address", Rule::R8, "", "");
    row("R8 bad second address", Rule::R8, "10.0.0.300", "Campo IP secundário incorreto!");
    row("R9 empty second port", Rule::R9, "", "");
    row("R9 second port 0", Rule::R9, "0", "Porta remota secundária incorreta!");
    row("R9 second port", Rule::R9, "1024", "");
    listRow("R10 no speed", Rule::R10, -1,
            "Selecione uma velocidade para porta serial do hardware!");
    // Only -1, meaning no selection, fails; the tenth entry passes even though it is empty.
    listRow("R10 the empty tenth entry", Rule::R10, 9, "");
    listRow("R10 600", Rule::R10, 0, "");
    listRow("R11 no parity", Rule::R11, -1,
            "Selecione uma paridade para porta serial do hardware!");
    listRow("R11 Odd", Rule::R11, 2, "");
    row("R12 empty authentication time", Rule::R12, "",
        "Configure o tempo de autenticação do hardware!");
    row("R12 authentication time", Rule::R12, "1", "");
    row("R13 empty delay", Rule::R13, "", "Configure o delay entre bytes!");
    row("R13 delay", Rule::R13, "0", "");
}

void ParameterChecksTest::rule() {
    QFETCH(int, rule);
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, message);
    const auto r = static_cast<Rule>(rule);
    UnitParameters p;
    setField(p, RuleField(r), text, index);

    // RulePasses and FirstFailedRule must agree: the one-rule list fails exactly when RulePasses
    // is false.
    QCOMPARE(RulePasses(p, r), message.isEmpty());
    const std::optional<RuleFailure> failed = FirstFailedRule(p, {r}, false);
    QCOMPARE(failed.has_value(), !message.isEmpty());
    if (!failed)
        return;
    QCOMPARE(failed->rule, r);
    QCOMPARE(failed->message, message);
    QCOMPARE(failed->field, RuleField(r));

    // The script is set up before ShowRuleFailure so its message box, with its title and Ok
    // button, is recorded. The view records which field was given the focus.
    Prompts::Script script;
    RecordingView view;
    ShowRuleFailure(*failed, view);
    QCOMPARE(script.messages(), QStringList{message});
    QCOMPARE(script.shown().first().title, QStringLiteral("Quellmar"));
    QCOMPARE(script.shown().first().buttons, Prompts::Buttons::Ok);
    QCOMPARE(view.focused, std::optional(RuleField(r)));
}

void ParameterChecksTest::firstFailingRuleEndsTheCheck() {
    UnitParameters p;
    p.hwPassword = QStringLiteral("8073");
    // The password satisfies R1, and R3 fails on the empty id. R5, which the empty APN would also
    // fail, is never reached, so the list order decides which failure is reported.
    const auto failed = FirstFailedRule(p, {Rule::R1, Rule::R3, Rule::R5}, false);
    QVERIFY(failed);
    QCOMPARE(failed->rule, Rule::R3);
    QCOMPARE(failed->message, QStringLiteral("Preencha campo ID NORVA!"));
    QCOMPARE(failed->field, ParameterField::Id);
}

// A unit that takes host names is given no dotted address to check.
void ParameterChecksTest::hostNamesSkipTheAddressRules_data() {
    QTest::addColumn<bool>("hostNames");
    QTest::addColumn<int>("failed");
    QTest::newRow("addresses checked") << false << static_cast<int>(Rule::R6);
    QTest::newRow("host names") << true << static_cast<int>(Rule::R9);
}

void ParameterChecksTest::hostNamesSkipTheAddressRules() {
    QFETCH(bool, hostNames);
    QFETCH(int, failed);
    UnitParameters p;
    p.ip = QStringLiteral("telemetria.example.com");
    p.port = QStringLiteral("8080");
    p.ip2 = QStringLiteral("reserva.example.com");
    p.port2 = QStringLiteral("0");
    // When dotted addresses are expected, R6 fails on the host name. When host names are allowed,
    // R6 and R8 are skipped, R7 passes on 8080 and R9 fails on port 0.
    const auto failure = FirstFailedRule(p, {Rule::R6, Rule::R7, Rule::R8, Rule::R9}, hostNames);
    QVERIFY(failure);
    QCOMPARE(static_cast<int>(failure->rule), failed);
}

// "2 Stop Bits" goes only with parity None, and neither rule sets off the
// other: in the window and in the parameter set alike.
void ParameterChecksTest::stopBitsFollowParity_data() {
    QTest::addColumn<bool>("inWindow");
    QTest::addColumn<int>("parityBefore");
    QTest::addColumn<bool>("stopBefore");
    QTest::addColumn<QString>("change"); // "parity <index>" or "stop"
    QTest::addColumn<int>("parityAfter");
    QTest::addColumn<bool>("stopAfter");
    for (const bool inWindow : {true, false}) {
        const char* form = inWindow ? "window: " : "value: ";
        // Each row is added once per form, and the prefix keeps the two names apart. The columns
        // follow in the order parity before, box before, change, parity after, box after.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(form + QString::fromUtf8(name))) << inWindow;
        };
        row("Even clears the box and stays") << 0 << true << "parity 1" << 1 << false;
        row("no parity clears the box") << 0 << true << "parity -1" << -1 << false;
        row("None keeps the box") << 1 << false << "parity 0" << 0 << false;
        // Ticking the box from parity 1 leaves it ticked and moves parity to 0, None, and neither
        // rule then undoes the other.
        row("ticking sets None") << 1 << false << "stop" << 0 << true;
        row("unticking sets None") << 0 << true << "stop" << 0 << false;
    }
}

void ParameterChecksTest::stopBitsFollowParity() {
    QFETCH(bool, inWindow);
    QFETCH(int, parityBefore);
    QFETCH(bool, stopBefore);
    QFETCH(QString, change);
    QFETCH(int, parityAfter);
    QFETCH(bool, stopAfter);
    const bool stop = change == QLatin1String("stop");
    // For "stop" the second section is empty and toInt gives 0, which that branch never uses.
    const int parity = change.section(QLatin1Char(' '), 1).toInt();
    if (inWindow) {
        frmTerminal w;
        w.cboParity->setCurrentIndex(parityBefore);
        w.ckStopBit->setChecked(stopBefore);
        // Confirms that setting the box during setup did not already move the parity, so the
        // change alone accounts for the result.
        QCOMPARE(w.cboParity->currentIndex(), parityBefore);
        if (stop)
            w.ckStopBit->click();
        else
            w.cboParity->setCurrentIndex(parity);
        QCOMPARE(w.cboParity->currentIndex(), parityAfter);
        QCOMPARE(w.ckStopBit->isChecked(), stopAfter);
        return;
    }
    UnitParameters p;
    p.setParity(parityBefore);
    p.setStopBit(stopBefore);
    QCOMPARE(p.parity(), parityBefore);
    if (stop)
        p.setStopBit(!p.stopBit());
    else
        p.setParity(parity);
    QCOMPARE(p.parity(), parityAfter);
    QCOMPARE(p.stopBit(), stopAfter);
}

void ParameterChecksTest::loadedParityBeforeStopBitsEndsAsNone_data() {
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("window") << true;
    QTest::newRow("value") << false;
}

void ParameterChecksTest::loadedParityBeforeStopBitsEndsAsNone() {
    QFETCH(bool, inWindow);
    if (inWindow) {
        frmTerminal w;
        // Setting parity 2 and then the box, in the order loaded values arrive, ends with parity
        // None and the box still ticked.
        w.cboParity->setCurrentIndex(2);
        w.ckStopBit->setChecked(true);
        QCOMPARE(w.cboParity->currentText(), QStringLiteral("None"));
        QVERIFY(w.ckStopBit->isChecked());
        return;
    }
    UnitParameters p;
    p.setParity(2);
    p.setStopBit(true);
    QCOMPARE(ParityEntries().at(p.parity()), QStringLiteral("None"));
    QVERIFY(p.stopBit());
}

void ParameterChecksTest::dutyCycleTimesFollowTheirBox() {
    frmTerminal w;
    const QList<QWidget*> times = {w.txtDutyCicleOn, w.lblDutyCicleOn, w.txtDutyCicleTotal,
                                   w.lblDutyCicleTotal};
    // The four duty-cycle time widgets follow the box, both when it is clicked and when it is set
    // in code.
    QVERIFY(!w.ckEnableDutyCicle->isChecked());
    for (QWidget* t : times)
        QVERIFY(!t->isEnabled());
    w.ckEnableDutyCicle->click();
    for (QWidget* t : times)
        QVERIFY(t->isEnabled());
    w.ckEnableDutyCicle->setChecked(false);
    for (QWidget* t : times)
        QVERIFY(!t->isEnabled());
}

void ParameterChecksTest::keyFieldStaysDisabled() {
    frmTerminal w;
    // The key and its label stay disabled even though the security and second-connection frames
    // are enabled.
    QVERIFY(!w.txtKey->isEnabled());
    QVERIFY(!w.lblKey->isEnabled());
    QVERIFY(w.frameSeguranca->isEnabled());
    QVERIFY(w.frameConexao2->isEnabled());
}

void ParameterChecksTest::textFieldSelectsAllOnFocus() {
    frmTerminal w;
    // The window is shown and made active so that setFocus delivers focus events. QTRY_COMPARE
    // keeps polling until the selection matches or it times out.
    w.show();
    QApplication::setActiveWindow(&w);
    for (QLineEdit* field : ParameterTextFields(w)) {
        // Disabled fields cannot take the focus, so they are skipped.
        if (!field->isEnabled())
            continue;
        field->setText(QStringLiteral("valor"));
        field->setFocus();
        QTRY_COMPARE(field->selectedText(), QStringLiteral("valor"));
        w.txtKey->setFocus(); // nowhere, so the next field gets the focus anew
    }
}

void ParameterChecksTest::editsRaiseUnsavedChanges() {
    frmTerminal w;
    w.show();
    // Values set in code, as a read loads them, leave the flag clear, while typing and clicking
    // raise it.
    w.txtAPN->setText(QStringLiteral("loaded"));
    w.cboSpeed->setCurrentIndex(3);
    w.ckStopBit->setChecked(true);
    QVERIFY(!w.unsavedChanges);
    QTest::keyClicks(w.txtFone1, QStringLiteral("5551"));
    QVERIFY(w.unsavedChanges);
    // The flag is cleared by hand so the checkbox click is shown to raise it on its own.
    w.unsavedChanges = false;
    w.ckCriptografia->click();
    QVERIFY(w.unsavedChanges);
}

QTEST_MAIN(ParameterChecksTest)
#include "tst_parameterchecks.moc"
