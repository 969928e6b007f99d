#include "platform/Prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(Prompts::Buttons)
Q_DECLARE_METATYPE(Prompts::Answer)

// The real message boxes, as the windows show them (no scripted responder).
class tst_Prompts : public QObject {
    Q_OBJECT
private slots:
    // A box belongs to the window it opened over.  When that window goes
    // while the box is open (destroyed by something its modal loop ran),
    // the box goes with it and counts as closed without a choice.
    void boxWhoseWindowGoesCountsAsEscaped_data() {
        QTest::addColumn<Prompts::Buttons>("buttons");
        QTest::addColumn<Prompts::Answer>("answer");
        QTest::newRow("Ok") << Prompts::Buttons::Ok << Prompts::Answer::Ok;
        QTest::newRow("OkCancel") << Prompts::Buttons::OkCancel << Prompts::Answer::Cancel;
        QTest::newRow("AbortRetryIgnore")
            << Prompts::Buttons::AbortRetryIgnore << Prompts::Answer::Abort;
        QTest::newRow("YesNoCancel") << Prompts::Buttons::YesNoCancel << Prompts::Answer::Cancel;
        QTest::newRow("YesNo") << Prompts::Buttons::YesNo << Prompts::Answer::No;
        QTest::newRow("RetryCancel") << Prompts::Buttons::RetryCancel << Prompts::Answer::Cancel;
    }
    void boxWhoseWindowGoesCountsAsEscaped() {
        QFETCH(Prompts::Buttons, buttons);
        QFETCH(Prompts::Answer, answer);
        QPointer<QWidget> window = new QWidget;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<QMessageBox> box;
        bool shown = false;
        QTimer::singleShot(0, window, [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            shown = box && box->parentWidget() == window;
            window->deleteLater();
        });
        const Prompts::Answer given = Prompts::MsgBox("Continuar?", buttons);
        QVERIFY(shown);
        QVERIFY(window.isNull());
        QVERIFY(box.isNull());
        QCOMPARE(given, answer);
    }
};

QTEST_MAIN(tst_Prompts)
#include "tst_prompts.moc"
