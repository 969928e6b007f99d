// Writing the whole parameter set with "Gravar" and reading it back with
// "Ler" against the unit simulator, once per firmware band: every field the
// band writes and reads must come back as it was written.  The simulator lays
// out its parameter memory by its own table, so this is not the tool agreeing
// with itself.
#include "app/TerminalStates.h"
#include "app/frmTerminal.h"
#include "platform/Prompts.h"
#include "runner/frmProgressBar2.h"
#include "sim/UnitState.h"
#include "support/SimulatorFixture.h"
#include "support/TerminalSession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// One field of the parameter set as the operator sees it.
struct Field {
    const char* name;
    QLineEdit* frmTerminal::*text = nullptr;
    QComboBox* frmTerminal::*list = nullptr;
    QCheckBox* frmTerminal::*check = nullptr;

    QString value(frmTerminal& w) const {
        if (text)
            return (w.*text)->text();
        if (list)
            return (w.*list)->currentText();
        return (w.*check)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    void set(frmTerminal& w, const QString& v) const {
        if (text)
            (w.*text)->setText(v);
        else if (list)
            (w.*list)->setCurrentText(v);
        else
            (w.*check)->setChecked(v == QLatin1String("1"));
    }
};

Field textField(const char* name, QLineEdit* frmTerminal::*f) {
    return Field{name, f};
}
Field listField(const char* name, QComboBox* frmTerminal::*f) {
    return Field{name, nullptr, f};
}
Field checkField(const char* name, QCheckBox* frmTerminal::*f) {
    return Field{name, nullptr, nullptr, f};
}

// Every field a read may fill, in the order they are set.  The unit password
// and the phone list are written but never read back, so they are not here.
const QList<Field>& readableFields() {
    static const QList<Field> fields{
        textField("txtNewId", &frmTerminal::txtNewId),
        textField("txtPIN", &frmTerminal::txtPIN),
        textField("txtIP", &frmTerminal::txtIP),
        textField("txtPort", &frmTerminal::txtPort),
        textField("txtIP2", &frmTerminal::txtIP2),
        textField("txtPort2", &frmTerminal::txtPort2),
        textField("txtTmpAutentica", &frmTerminal::txtTmpAutentica),
        textField("txtAPN", &frmTerminal::txtAPN),
        textField("txtUsername", &frmTerminal::txtUsername),
        textField("txtPassword", &frmTerminal::txtPassword),
        textField("txtAPN2", &frmTerminal::txtAPN2),
        textField("txtUsername2", &frmTerminal::txtUsername2),
        textField("txtPassword2", &frmTerminal::txtPassword2),
        listField("cboSpeed", &frmTerminal::cboSpeed),
        listField("cboParity", &frmTerminal::cboParity),
        checkField("ckStopBit", &frmTerminal::ckStopBit),
        textField("txtDelay", &frmTerminal::txtDelay),
        checkField("ckCriptografia", &frmTerminal::ckCriptografia),
        checkField("ckEnableDutyCicle", &frmTerminal::ckEnableDutyCicle),
        textField("txtDutyCicleOn", &frmTerminal::txtDutyCicleOn),
        textField("txtDutyCicleTotal", &frmTerminal::txtDutyCicleTotal),
    };
    return fields;
}

constexpr quint16 kUnitId = 4660;

// Distinctive values, each fitting the smallest place any layout gives it.
QMap<QString, QString> writtenValues(bool serversByName) {
    return {
        {"txtNewId", QString::number(kUnitId)},
        {"txtPIN", "4321"},
        {"txtIP", serversByName ? "srv1.example.com" : "10.1.2.3"},
        {"txtPort", "8081"},
        {"txtIP2", serversByName ? "srv2.example.com" : "10.4.5.6"},
        {"txtPort2", "9092"},
        {"txtTmpAutentica", "42"},
        {"txtAPN", "apn.quellmar"},
        {"txtUsername", "usr1"},
        {"txtPassword", "pw1x"},
        {"txtAPN2", "apn2.quellmar"},
        {"txtUsername2", "usr2"},
        {"txtPassword2", "pw2x"},
        {"cboSpeed", "19200"},
        {"cboParity", "Odd"},
        {"ckStopBit", "0"},
        {"txtDelay", "7"},
        {"ckCriptografia", "1"},
        {"ckEnableDutyCicle", "1"},
        {"txtDutyCicleOn", "12"},
        {"txtDutyCicleTotal", "90"},
    };
}

// What the fields hold between the write and the read.
QMap<QString, QString> alteredValues() {
    QMap<QString, QString> altered;
    for (const Field& f : readableFields())
        altered[f.name] = QString();
    altered["cboSpeed"] = "600";
    altered["cboParity"] = "Even";
    altered["ckCriptografia"] = "0";
    altered["ckEnableDutyCicle"] = "0";
    return altered;
}

const QStringList kSecondProfile{"txtAPN2", "txtUsername2", "txtPassword2"};
const QStringList kDutyCycle{"ckEnableDutyCicle", "txtDutyCicleOn", "txtDutyCicleTotal"};

} // namespace

class tst_RoundTrip : public QObject, private TerminalSession {
    Q_OBJECT

    void setFields(const QMap<QString, QString>& values) {
        for (const Field& f : readableFields())
            f.set(*w, values.value(f.name));
    }

private slots:
    void init() { open(ApplyLoggedInState); }
    void cleanup() { QVERIFY(close()); }

    void writeThenRead_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("serversByName");
        QTest::addColumn<QStringList>("notReadBack");
        // Per-parameter read, by order.  Below the second SIM card, without
        // encryption and duty cycle: the read clears the second profile and
        // shows the unit's own encryption switch and duty cycle.
        QTest::newRow("2.2.5 b30")
            << "2.2.5.30" << true << kSecondProfile + kDutyCycle + QStringList{"ckCriptografia"};
        // Legacy layout in four parts; the firmware keeps no second profile,
        // encryption switch or duty cycle.
        QTest::newRow("2.2.7 b4") << "2.2.7.4" << false
                                  << kSecondProfile + kDutyCycle + QStringList{"ckCriptografia"};
        // Legacy layout in three parts: below 2.2.9 build 7 part 0 holds no user name.
        QTest::newRow("2.2.8 b1") << "2.2.8.1" << false
                                  << kSecondProfile + kDutyCycle +
                                         QStringList{"ckCriptografia", "txtUsername"};
        // Legacy layout with host names, second profile, encryption and duty cycle.
        QTest::newRow("2.2.9 b20") << "2.2.9.20" << true << QStringList{};
        // Map 20b0 keeps no duty cycle: the read shows it off, whatever was written.
        QTest::newRow("2.3.0 b2") << "2.3.0.2" << false << kDutyCycle;
        QTest::newRow("2.3.0 b4") << "2.3.0.4" << true << QStringList{};
        // Per-parameter read by number: encryption and duty cycle are not asked.
        QTest::newRow("2.3.1 b0") << "2.3.1.0" << true
                                  << kDutyCycle + QStringList{"ckCriptografia"};
    }
    void writeThenRead() {
        QFETCH(QString, firmware);
        QFETCH(bool, serversByName);
        QFETCH(QStringList, notReadBack);
        QVERIFY2(unit->start("tcp"), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
        unit->unit().identifier = kUnitId;
        const QMap<QString, QString> written = writtenValues(serversByName);
        w->txtId->setText(QString::number(kUnitId));
        w->txtHwPassword->setText("8073");
        setFields(written);

        w->mnuGravar->trigger();
        QCOMPARE(prompts->messages(), QStringList());

        setFields(alteredValues());
        w->mnuLer->trigger();
        QCOMPARE(prompts->messages(), QStringList());

        QCOMPARE(w->txtId->text(), QString::number(kUnitId));
        // A field named as not read back must indeed not come back, so the
        // list stays honest.
        for (const Field& f : readableFields()) {
            const bool back = f.value(*w) == written.value(f.name);
            QVERIFY2(back != notReadBack.contains(f.name),
                     qPrintable(QStringLiteral("%1: wrote \"%2\", read \"%3\"")
                                    .arg(f.name, written.value(f.name), f.value(*w))));
        }
    }

    // A unit nobody has configured yet reads back as a plausible one, as in
    // the demo's first "Ler".
    void freshUnitReadsPlausibly() {
        QVERIFY2(unit->start("tcp"), qPrintable(unit->errorString()));
        w->txtId->setText("1");

        w->mnuLer->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(w->txtPIN->text(), "6185");
        QCOMPARE(w->txtAPN->text(), "apn.exemplo.com.br");
        QCOMPARE(w->txtIP->text(), "telemetria.exemplo.com.br");
        QCOMPARE(w->txtPort->text(), "5000");
        QCOMPARE(w->txtTmpAutentica->text(), "1");
        QCOMPARE(w->cboSpeed->currentText(), "9600");
        QCOMPARE(w->cboParity->currentText(), "None");
    }

    // The write addresses every entry after the new identifier to the old
    // one; the unit takes the new identifier only at its next reset.
    void newIdentifierWriteIsAcknowledgedThroughout() {
        QVERIFY2(unit->start("tcp"), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), "2.3.1.0"));
        w->txtId->setText("1");
        w->txtHwPassword->setText("8073");
        setFields(writtenValues(true));
        w->txtNewId->setText("300");

        w->mnuGravar->trigger();

        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(unit->simulator().sentFrames().size(), unit->simulator().receivedFrames().size());
        QCOMPARE(unit->unit().identifier, quint16(1));
        QCOMPARE(unit->unit().newIdentifier, std::optional<quint16>(300));
    }
};

QTEST_MAIN(tst_RoundTrip)
#include "tst_roundtrip.moc"
