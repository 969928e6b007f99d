// The read without a window, against the simulated unit: for each firmware
// band, the fields the read names as read back are exactly those that take
// the unit's values, and the command ends as the window's read ends.
#include "config/ReadParameters.h"
#include "platform/Prompts.h"
#include "sim/UnitState.h"
#include "support/RecordingView.h"
#include "support/SimulatedParameterSet.h"
#include "support/SimulatorFixture.h"
#include "unit/UnitParameters.h"

#include <QApplication>
#include <QTest>

namespace {

// The set before the read: every text "keep" but the unit's identifier,
// nothing selected, nothing ticked.
UnitParameters keptSet() {
    UnitParameters p;
    for (ParameterField field : kTextFields)
        *p.text(field) = QStringLiteral("keep");
    p.id = QStringLiteral("1");
    return p;
}

// Whether the field holds a value the read took from the unit.
bool fromUnit(const UnitParameters& p, ParameterField field) {
    if (const QString* text = p.text(field))
        return *text != QStringLiteral("keep") && (field != ParameterField::Id || *text == "1");
    switch (field) {
    case ParameterField::Speed:
        return p.speed >= 0;
    case ParameterField::Parity:
    case ParameterField::StopBit: // the record's parity code sets both
        return p.parity() >= 0;
    case ParameterField::Criptografia:
        return p.criptografia;
    case ParameterField::EnableDutyCicle:
        return p.enableDutyCicle;
    default:
        return false;
    }
}

// A text the read may set without the unit: what it shows for a value the
// firmware does not keep.
bool placeholder(const QString& text) {
    return text == QStringLiteral("keep") || text.isEmpty() || text == QStringLiteral("0") ||
           text == QStringLiteral("255");
}

} // namespace

class ReadParametersTest : public QObject {
    Q_OBJECT
private slots:
    void readBackPerBand_data();
    void readBackPerBand();
    void emptyIdentifierOverTcp();
};

void ReadParametersTest::readBackPerBand_data() {
    QTest::addColumn<QString>("firmware");
    QTest::newRow("2.3.1 b0, by parameter number") << "2.3.1.0";
    QTest::newRow("2.3.0 b4, in arrival order") << "2.3.0.4";
    QTest::newRow("2.2.5 b30, no second profile") << "2.2.5.30";
    QTest::newRow("2.3.0 b1, map 20b0") << "2.3.0.1";
    QTest::newRow("2.2.7 b4, four legacy parts") << "2.2.7.4";
    QTest::newRow("2.2.9 b20, duty cycle and host names") << "2.2.9.20";
    QTest::newRow("2.2.8 b0, three legacy parts") << "2.2.8.0";
    QTest::newRow("2.2.6 b0, neither band") << "2.2.6.0";
}

void ReadParametersTest::readBackPerBand() {
    QFETCH(QString, firmware);
    SimulatorFixture unit;
    QVERIFY2(unit.start("pty"), qPrintable(unit.errorString()));
    QVERIFY(sim::setFirmwareFromText(unit.unit(), firmware));
    StoreParameterSet(unit.unit());
    Prompts::Script prompts;
    RecordingView view;
    UnitParameters p = keptSet();

    const ReadOutcome outcome = ReadParameters(p, view);

    QCOMPARE(prompts.messages(), QStringList());
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.notChanged, QList<ParameterField>());
    QVERIFY(!view.progress.isEmpty());
    QCOMPARE(view.progress.last(), qMakePair(0, QString()));
    QVERIFY(!outcome.readBack.isEmpty());
    for (ParameterField field : outcome.readBack)
        QVERIFY2(fromUnit(p, field), qPrintable(FieldCaption(field)));
    for (ParameterField field : kTextFields)
        if (!outcome.readBack.contains(field))
            QVERIFY2(placeholder(*p.text(field)),
                     qPrintable(FieldCaption(field) + QStringLiteral(": ") + *p.text(field)));
}

void ReadParametersTest::emptyIdentifierOverTcp() {
    SimulatorFixture unit;
    QVERIFY2(unit.start("tcp"), qPrintable(unit.errorString()));
    Prompts::Script prompts;
    RecordingView view;
    UnitParameters p = keptSet();
    p.id.clear();
    const UnitParameters before = p;

    const ReadOutcome outcome = ReadParameters(p, view);

    QVERIFY(!outcome.ok);
    QCOMPARE(prompts.messages(), QStringList({"Preencha campo ID NORVA!"}));
    QCOMPARE(view.focusedFields, QList<ParameterField>({ParameterField::Id}));
    QVERIFY(p == before);
    QCOMPARE(unit.simulator().receivedFrames().size(), 0);
}

QTEST_MAIN(ReadParametersTest)
#include "tst_readparameters.moc"
