#include "app/frmTerminal.h"
#include "config/ParameterChecks.h"
#include "app/ParameterWindowRules.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The checks a write applies before it sends anything, and the rules the
// window keeps by itself.
class ParameterChecksTest : public QObject {
    Q_OBJECT

private slots:
    void addressCheck_data();
    void addressCheck();
    void rule_data();
    void rule();
    void firstFailingRuleEndsTheCheck();
    void stopBitsFollowParity_data();
    void stopBitsFollowParity();
    void loadedParityBeforeStopBitsEndsAsNone();
    void dutyCycleTimesFollowTheirBox();
    void keyFieldStaysDisabled();
    void textFieldSelectsAllOnFocus();
    void editsRaiseUnsavedChanges();
};

void ParameterChecksTest::addressCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passes");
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
    auto row = [](const char* name, Rule rule, const QString& text, const char* message) {
        QTest::newRow(name) << static_cast<int>(rule) << text << 0 << QString::fromUtf8(message);
    };
    auto listRow = [](const char* name, Rule rule, int index, const char* message) {
        QTest::newRow(name) << static_cast<int>(rule) << QString() << index
                            << QString::fromUtf8(message);
    };
    row("R1 empty password", Rule::R1, "", "Preencha o campo Senha!");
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
    row("R7 80abc reads as 80", Rule::R7, "80abc", "");
    row("R8 empty second address", Rule::R8, "", "");
    row("R8 bad second address", Rule::R8, "10.0.0.300", "Campo IP secundário incorreto!");
    row("R9 empty second port", Rule::R9, "", "");
    row("R9 second port 0", Rule::R9, "0", "Porta remota secundária incorreta!");
    row("R9 second port", Rule::R9, "1024", "");
    listRow("R10 no speed", Rule::R10, -1,
            "Selecione uma velocidade para porta serial do hardware!");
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
    frmTerminal w;
    w.show();
    QApplication::setActiveWindow(&w);
    const auto r = static_cast<Rule>(rule);
    QWidget* field = RuleField(w, r);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(text);
    else
        qobject_cast<QComboBox*>(field)->setCurrentIndex(index);
    w.txtAPN->setFocus();

    Prompts::Script script;
    QCOMPARE(CheckFields(w, {r}), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
        return;
    }
    QCOMPARE(script.messages(), QStringList{message});
    QCOMPARE(script.shown().first().title, QStringLiteral("Quellmar"));
    QCOMPARE(script.shown().first().buttons, Prompts::Buttons::Ok);
    QCOMPARE(QApplication::focusWidget(), field);
}

void ParameterChecksTest::firstFailingRuleEndsTheCheck() {
    frmTerminal w;
    w.txtHwPassword->setText(QStringLiteral("8073"));
    Prompts::Script script;
    QVERIFY(!CheckFields(w, {Rule::R1, Rule::R3, Rule::R5}));
    QCOMPARE(script.messages(), QStringList{QStringLiteral("Preencha campo ID NORVA!")});
}

// "2 Stop Bits" goes only with parity None, and neither rule sets off the other.
void ParameterChecksTest::stopBitsFollowParity_data() {
    QTest::addColumn<int>("parityBefore");
    QTest::addColumn<bool>("stopBefore");
    QTest::addColumn<QString>("change"); // "parity <index>" or "stop"
    QTest::addColumn<int>("parityAfter");
    QTest::addColumn<bool>("stopAfter");
    QTest::newRow("Even clears the box and stays") << 0 << true << "parity 1" << 1 << false;
    QTest::newRow("no parity clears the box") << 0 << true << "parity -1" << -1 << false;
    QTest::newRow("None keeps the box") << 1 << false << "parity 0" << 0 << false;
    QTest::newRow("ticking sets None") << 1 << false << "stop" << 0 << true;
    QTest::newRow("unticking sets None") << 0 << true << "stop" << 0 << false;
}

void ParameterChecksTest::stopBitsFollowParity() {
    QFETCH(int, parityBefore);
    QFETCH(bool, stopBefore);
    QFETCH(QString, change);
    QFETCH(int, parityAfter);
    QFETCH(bool, stopAfter);
    frmTerminal w;
    w.cboParity->setCurrentIndex(parityBefore);
    w.ckStopBit->setChecked(stopBefore);
    QCOMPARE(w.cboParity->currentIndex(), parityBefore);
    if (change == QLatin1String("stop"))
        w.ckStopBit->click();
    else
        w.cboParity->setCurrentIndex(change.section(QLatin1Char(' '), 1).toInt());
    QCOMPARE(w.cboParity->currentIndex(), parityAfter);
    QCOMPARE(w.ckStopBit->isChecked(), stopAfter);
}

void ParameterChecksTest::loadedParityBeforeStopBitsEndsAsNone() {
    frmTerminal w;
    w.cboParity->setCurrentIndex(2);
    w.ckStopBit->setChecked(true);
    QCOMPARE(w.cboParity->currentText(), QStringLiteral("None"));
    QVERIFY(w.ckStopBit->isChecked());
}

void ParameterChecksTest::dutyCycleTimesFollowTheirBox() {
    frmTerminal w;
    const QList<QWidget*> times = {w.txtDutyCicleOn, w.lblDutyCicleOn, w.txtDutyCicleTotal,
                                   w.lblDutyCicleTotal};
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
    QVERIFY(!w.txtKey->isEnabled());
    QVERIFY(!w.lblKey->isEnabled());
    QVERIFY(w.frameSeguranca->isEnabled());
    QVERIFY(w.frameConexao2->isEnabled());
}

void ParameterChecksTest::textFieldSelectsAllOnFocus() {
    frmTerminal w;
    w.show();
    QApplication::setActiveWindow(&w);
    for (QLineEdit* field : ParameterTextFields(w)) {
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
    w.txtAPN->setText(QStringLiteral("loaded"));
    w.cboSpeed->setCurrentIndex(3);
    w.ckStopBit->setChecked(true);
    QVERIFY(!w.unsavedChanges);
    QTest::keyClicks(w.txtFone1, QStringLiteral("5551"));
    QVERIFY(w.unsavedChanges);
    w.unsavedChanges = false;
    w.ckCriptografia->click();
    QVERIFY(w.unsavedChanges);
}

QTEST_MAIN(ParameterChecksTest)
#include "tst_parameterchecks.moc"
