// Comparing the operator's parameter set with the unit, and verifying a write
// by reading the unit back, without a window, against the unit simulator over
// a pty and TCP.
#include "config/CompareWithUnit.h"
#include "config/WriteParameters.h"
#include "platform/Prompts.h"
#include "sim/UnitState.h"
#include "support/RecordingView.h"
#include "support/SimulatorFixture.h"

#include <QTest>

#include <memory>

namespace {

using F = ParameterField;

// A complete, valid set for unit 1, numeric servers, the second server left
// empty so that the write sends the first one in its place.
UnitParameters ParameterSet() {
    UnitParameters p;
    p.id = QStringLiteral("1");
    p.hwPassword = QStringLiteral("8073");
    p.newId = QStringLiteral("1");
    p.pin = QStringLiteral("1234");
    p.apn = QStringLiteral("gprs.net");
    p.password = QStringLiteral("segredo");
    p.apn2 = QStringLiteral("apn2.net");
    p.username2 = QStringLiteral("user2");
    p.ip = QStringLiteral("10.0.0.1");
    p.port = QStringLiteral("8080");
    p.tmpAutentica = QStringLiteral("15");
    p.fone1 = QStringLiteral("9912345");
    p.speed = 5; // 19200
    p.setParity(2);
    p.delay = QStringLiteral("5");
    p.criptografia = true;
    p.enableDutyCicle = true;
    p.dutyCicleOn = QStringLiteral("10");
    p.dutyCicleTotal = QStringLiteral("60");
    return p;
}

QList<F> fieldsOf(const QList<FieldComparison>& rows, bool FieldComparison::*flag) {
    QList<F> fields;
    for (const FieldComparison& row : rows)
        if (row.*flag)
            fields << row.field;
    return fields;
}

const FieldComparison* rowOf(const QList<FieldComparison>& rows, F field) {
    for (const FieldComparison& row : rows)
        if (row.field == field)
            return &row;
    return nullptr;
}

const QString kApn = QStringLiteral("Parâmetros da Conexão 1 - APN (Access Point Name)");

} // namespace

Q_DECLARE_METATYPE(QList<F>)

class tst_CompareWithUnit : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> unit;
    std::unique_ptr<Prompts::Script> prompts;

    void startOn(const QString& transport, const QString& firmware = QStringLiteral("2.3.1.0")) {
        QVERIFY2(unit->start(transport), qPrintable(unit->errorString()));
        QVERIFY(sim::setFirmwareFromText(unit->unit(), firmware));
    }

    // The set the unit holds, as the operator would have it after a read.
    UnitParameters unitsOwnSet() {
        RecordingView view;
        UnitParameters p = ParameterSet();
        const UnitComparison first = CompareWithUnit(p, view);
        return first.ok ? first.unit : UnitParameters{};
    }

private slots:
    void init() {
        unit = std::make_unique<SimulatorFixture>();
        prompts = std::make_unique<Prompts::Script>();
    }
    void cleanup() {
        prompts.reset();
        unit.reset();
    }

    // The fields changed in the operator's set, and only those, differ, in
    // the order of the window; a secret never shows in the clear.
    void showsExactlyTheChangedFields_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QList<F>>("changed");
        for (const char* transport : {"pty", "tcp"}) {
            QTest::addRow("%s: APN and Porta 1", transport)
                << transport << QList<F>{F::Port, F::APN};
            QTest::addRow("%s: nothing", transport) << transport << QList<F>{};
            QTest::addRow("%s: SIM 1 password", transport) << transport << QList<F>{F::Password};
        }
    }
    void showsExactlyTheChangedFields() {
        QFETCH(QString, transport);
        QFETCH(QList<F>, changed);
        startOn(transport);
        unit->unit().parameters[48] = "segredo";
        UnitParameters mine = unitsOwnSet();
        QVERIFY(mine.id == QStringLiteral("1"));
        const QMap<F, QString> values{{F::APN, QStringLiteral("outra.apn")},
                                      {F::Port, QStringLiteral("9999")},
                                      {F::Password, QStringLiteral("nova-senha")}};
        for (F field : changed)
            *mine.text(field) = values.value(field);
        const UnitParameters before = mine;

        RecordingView view;
        const UnitComparison comparison = CompareWithUnit(mine, view);
        QVERIFY(comparison.ok);
        QCOMPARE(prompts->messages(), QStringList());
        QCOMPARE(mine, before);
        QCOMPARE(fieldsOf(ShownDifferences(comparison.rows), &FieldComparison::differs), changed);
        for (const FieldComparison& row : comparison.rows) {
            QVERIFY(!row.mine.contains(QStringLiteral("nova-senha")));
            QVERIFY(!row.theirs.contains(QStringLiteral("nova-senha")));
            QVERIFY(!row.theirs.contains(QStringLiteral("segredo")));
        }
        if (changed.contains(F::Password)) {
            const FieldComparison* password = rowOf(comparison.rows, F::Password);
            QCOMPARE(password->mine, QStringLiteral("********"));
            QCOMPARE(password->theirs, QStringLiteral("********"));
        }
    }

    // A field the unit's firmware does not read back is marked, listed after
    // the differences, and never counted as one, whatever it holds.
    void fieldNotReadBackIsMarked_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QList<F>>("notRead");
        for (const char* transport : {"pty", "tcp"}) {
            QTest::addRow("%s: 2.3.1 b0", transport)
                << transport << "2.3.1.0"
                << QList<F>{F::HwPassword,      F::Fone1,       F::Fone2,         F::Criptografia,
                            F::EnableDutyCicle, F::DutyCicleOn, F::DutyCicleTotal};
            // Below the second SIM card: the read clears the second profile.
            QTest::addRow("%s: 2.2.5 b30", transport)
                << transport << "2.2.5.30"
                << QList<F>{F::HwPassword, F::APN2, F::Username2, F::Password2, F::Fone1, F::Fone2};
        }
    }
    void fieldNotReadBackIsMarked() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(QList<F>, notRead);
        startOn(transport, firmware);
        UnitParameters mine = unitsOwnSet();
        mine.apn = QStringLiteral("outra.apn");
        // Every field not read back is given a value of its own but the login's password.
        for (F field : notRead) {
            if (field == F::HwPassword)
                continue;
            if (QString* text = mine.text(field))
                *text += QStringLiteral("9");
            else if (field == F::Criptografia)
                mine.criptografia = !mine.criptografia;
            else if (field == F::EnableDutyCicle)
                mine.enableDutyCicle = !mine.enableDutyCicle;
        }

        RecordingView view;
        const UnitComparison comparison = CompareWithUnit(mine, view);
        QVERIFY(comparison.ok);
        const QList<FieldComparison> shown = ShownDifferences(comparison.rows);
        QCOMPARE(fieldsOf(shown, &FieldComparison::differs), QList<F>{F::APN});
        QCOMPARE(shown.first().field, F::APN);
        QList<F> marked;
        for (const FieldComparison& row : shown.mid(1)) {
            QVERIFY(!row.readBack);
            QCOMPARE(row.theirs, kNotRead);
            marked << row.field;
        }
        QCOMPARE(marked, notRead);
    }

    // A read that fails has said so itself; there is nothing to compare.
    void failedReadGivesNoRows() {
        startOn(QStringLiteral("pty"));
        unit->faults().silent = true;
        RecordingView view;
        const UnitComparison comparison = CompareWithUnit(ParameterSet(), view);
        QVERIFY(!comparison.ok);
        QVERIFY(comparison.rows.isEmpty());
        QCOMPARE(prompts->messages(), QStringList{"Não foi possível ler as configurações!"});
    }

    // Read back after a write, a parameter the unit acknowledged but did not
    // keep is named; the rest are confirmed.
    void verifyNamesFieldsThatDidNotTake_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QStringList>("notTaken");
        QTest::addColumn<QString>("message");
        const QString confirmed = QStringLiteral("A unidade confirmou todos os campos gravados.");
        for (const char* transport : {"pty", "tcp"}) {
            QTest::addRow("%s: all taken", transport)
                << transport << "2.3.1.0" << QList<int>{} << QStringList{} << confirmed;
            QTest::addRow("%s: APN refused", transport)
                << transport << "2.3.1.0" << QList<int>{46} << QStringList{kApn}
                << QStringLiteral("A unidade não gravou: ") + kApn;
            QTest::addRow("%s: APN and Porta 1 refused", transport)
                << transport << "2.3.1.0" << QList<int>{46, 50} << QStringList{kApn, "Porta 1"}
                << QStringLiteral("A unidade não gravou: ") + kApn + ", Porta 1";
        }
        // Memory layouts with every field, and one that keeps no duty cycle
        // (written, never read back: not judged).
        QTest::newRow("tcp: 2.2.9 b20, all taken")
            << "tcp"
            << "2.2.9.20" << QList<int>{} << QStringList{} << confirmed;
        QTest::newRow("tcp: 2.3.0 b2, serial port refused")
            << "tcp"
            << "2.3.0.2" << QList<int>{54}
            << QStringList{"Velocidade", "Paridade", "Tempo entre bytes (ms)"}
            << QStringLiteral("A unidade não gravou: Velocidade, Paridade, Tempo entre bytes (ms)");
    }
    void verifyNamesFieldsThatDidNotTake() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(QList<int>, refused);
        QFETCH(QStringList, notTaken);
        QFETCH(QString, message);
        startOn(transport, firmware);
        unit->faults().ignoredWrites = QSet<int>(refused.begin(), refused.end());
        RecordingView view;
        const WriteOutcome written = WriteParameters(ParameterSet(), WriteGroup::All, view);
        QCOMPARE(written.result, WriteResult::Written);
        QCOMPARE(prompts->messages(), QStringList());

        const WriteVerification verification = VerifyWrite(written.written, written.sent, view);
        QVERIFY(verification.ok);
        QCOMPARE(verification.notTaken, notTaken);
        QCOMPARE(prompts->messages(), QStringList{message});
    }

    // Texts the read shows only in part (a space dropped, a text as long as
    // the field's limit emptied) are judged on what the unit holds, byte for
    // byte: kept, they are confirmed; a secret the unit did not keep is named
    // and never shown, on either side.
    void verifyJudgesWhatTheUnitHolds_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("apn");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QStringList>("notTaken");
        const QString atLimit(30, QLatin1Char('a')); // the per-parameter read shows it empty
        const QString password = QStringLiteral("Parâmetros da Conexão 1 - Senha");
        const QString password2 = QStringLiteral("Parâmetros da Conexão 2 - Senha");
        for (const char* transport : {"pty", "tcp"})
            QTest::addRow("%s: 2.3.1 b0, all kept", transport)
                << transport << "2.3.1.0" << atLimit << QList<int>{} << QStringList{};
        QTest::newRow("tcp: 2.3.0 b4 in arrival order, all kept")
            << "tcp"
            << "2.3.0.4" << atLimit << QList<int>{} << QStringList{};
        QTest::newRow("tcp: 2.2.9 b20 memory parts, all kept")
            << "tcp"
            << "2.2.9.20"
            << "gprs.net" << QList<int>{} << QStringList{};
        QTest::newRow("pty: 2.3.0 b2 map 20b0, all kept")
            << "pty"
            << "2.3.0.2"
            << "gprs.net" << QList<int>{} << QStringList{};
        QTest::newRow("tcp: 2.3.1 b0, password not kept")
            << "tcp"
            << "2.3.1.0" << atLimit << QList<int>{48} << QStringList{password};
        QTest::newRow("pty: 2.2.9 b20 memory parts, both passwords not kept")
            << "pty"
            << "2.2.9.20"
            << "gprs.net" << QList<int>{48, 80} << QStringList{password, password2};
        QTest::newRow("tcp: 2.3.0 b2 map 20b0, password not kept")
            << "tcp"
            << "2.3.0.2"
            << "gprs.net" << QList<int>{48} << QStringList{password};
    }
    void verifyJudgesWhatTheUnitHolds() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        QFETCH(QString, apn);
        QFETCH(QList<int>, refused);
        QFETCH(QStringList, notTaken);
        startOn(transport, firmware);
        unit->faults().ignoredWrites = QSet<int>(refused.begin(), refused.end());
        UnitParameters p = ParameterSet();
        p.apn = apn;
        p.username = QStringLiteral("tech user");
        p.password = QStringLiteral("pass wd");
        p.username2 = QStringLiteral("user 2");
        p.password2 = QStringLiteral("pw 2");
        RecordingView view;
        const WriteOutcome written = WriteParameters(p, WriteGroup::All, view);
        QCOMPARE(written.result, WriteResult::Written);

        const WriteVerification verification = VerifyWrite(written.written, written.sent, view);
        QVERIFY(verification.ok);
        QCOMPARE(verification.notTaken, notTaken);
        QCOMPARE(prompts->messages(),
                 QStringList{notTaken.isEmpty()
                                 ? QStringLiteral("A unidade confirmou todos os campos gravados.")
                                 : QStringLiteral("A unidade não gravou: ") +
                                       notTaken.join(QStringLiteral(", "))});
        for (const FieldComparison& row : verification.notTakenRows) {
            QCOMPARE(row.mine, QStringLiteral("********"));
            QVERIFY(!row.theirs.contains(QStringLiteral("pass")));
            QVERIFY(!row.theirs.contains(QStringLiteral("pw")));
        }
    }

    // The comparison takes the unit's texts as the unit holds them: the read
    // shows "tech user" as "techuser", which differs from the unit, while the
    // text typed in full does not; the unit's side shows the whole text.
    void compareTakesTheHeldTexts_data() {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("pty: 2.3.1 b0") << "pty"
                                       << "2.3.1.0";
        QTest::newRow("tcp: 2.3.0 b4") << "tcp"
                                       << "2.3.0.4";
        QTest::newRow("tcp: 2.2.9 b20 memory parts") << "tcp"
                                                     << "2.2.9.20";
        QTest::newRow("pty: 2.3.0 b2 map 20b0") << "pty"
                                                << "2.3.0.2";
    }
    void compareTakesTheHeldTexts() {
        QFETCH(QString, transport);
        QFETCH(QString, firmware);
        startOn(transport, firmware);
        unit->unit().parameters[47] = "tech user";
        UnitParameters mine = unitsOwnSet();
        QCOMPARE(mine.username, QStringLiteral("techuser")); // as the read shows it

        RecordingView view;
        UnitComparison comparison = CompareWithUnit(mine, view);
        QVERIFY(comparison.ok);
        QCOMPARE(fieldsOf(comparison.rows, &FieldComparison::differs), QList<F>{F::Username});
        QCOMPARE(rowOf(comparison.rows, F::Username)->mine, QStringLiteral("techuser"));
        QCOMPARE(rowOf(comparison.rows, F::Username)->theirs, QStringLiteral("tech user"));

        mine.username = QStringLiteral("tech user");
        comparison = CompareWithUnit(mine, view);
        QVERIFY(comparison.ok);
        QCOMPARE(fieldsOf(comparison.rows, &FieldComparison::differs), QList<F>{});
        QCOMPARE(prompts->messages(), QStringList());
    }

    // A group write is judged on its own fields only.
    void verifyJudgesOnlyWhatWasSent() {
        startOn(QStringLiteral("tcp"));
        unit->faults().ignoredWrites = {46};
        UnitParameters p = ParameterSet();
        RecordingView view;
        const WriteOutcome written = WriteParameters(p, WriteGroup::SerialPort, view);
        QCOMPARE(written.result, WriteResult::Written);
        QCOMPARE(written.sent, (QList<F>{F::Speed, F::Parity, F::StopBit, F::Delay}));
        const WriteVerification verification = VerifyWrite(written.written, written.sent, view);
        QVERIFY(verification.ok);
        QCOMPARE(verification.notTaken, QStringList());
        QCOMPARE(prompts->messages(), QStringList{"A unidade confirmou todos os campos gravados."});
    }
};

QTEST_MAIN(tst_CompareWithUnit)
#include "tst_comparewithunit.moc"
