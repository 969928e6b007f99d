/*
 * Data-driven checks of two text-to-number conversions. LeadingNumber takes the number at the
 * front of a string, skipping spaces even between digits, stopping at the first character that
 * cannot continue it and giving 0 when none is found; WholeNumber converts text to an integer
 * within given bounds and reports failure by throwing Failure.
 */
#include "link/Failure.h"
#include "link/Numbers.h"

#include <QTest>

class tst_Numbers : public QObject {
    Q_OBJECT
private slots:
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "9600" << 9600.0;
        QTest::newRow("trailing letters") << "80abc" << 80.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("decimal point") << "0.1" << 0.1;
        // Spaces between digits are skipped, so " 1 2" reads as 12.
        QTest::newRow("spaces ignored") << " 1 2" << 12.0;
        QTest::newRow("sign") << "-3x" << -3.0;
        QTest::newRow("exponent") << "1e2" << 100.0;
        // Only one decimal point counts and a comma is not one: "1.2.3" gives 1.2, "2,5" gives 2.
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("comma stops") << "2,5" << 2.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingNumber(text), value);
    }

    void wholeNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: the conversion fails
        // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        QTest::newRow("half to even down") << "2.5" << 2;
        QTest::newRow("half to even up") << "3.5" << 4;
        QTest::newRow("top of a byte") << "255" << 255;
        // The call below allows 0 to 255, so 256 and -1 both fail.
        QTest::newRow("past a byte") << "256" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("not a number") << "12a" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void wholeNumber() {
        QFETCH(QString, text);
        QFETCH(int, value);
        // A thrown Failure passes only rows expecting -1; a row expecting -1 whose call returns
        // normally fails the comparison, since no accepted result is -1.
        try {
            QCOMPARE(WholeNumber(text, 0, 255), value);
        } catch (const Failure&) {
            QCOMPARE(value, -1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Numbers)
#include "tst_numbers.moc"
