// The start window of a firmware transfer: its label, the value it hands
// back, and what it remembers between transfers.
#include "firmware/frmSlider.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the start window once its modal show has begun.
void WhenShown(const std::function<void(frmSlider&)>& act) {
    // The timer starts before the caller enters the modal show. Its 5 ms polls then run inside
    // that show's event loop until the window is visible.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (!SliderWindow().isVisible())
            return;
        timer->stop();
        // deleteLater, not delete, because this runs inside the timer's own signal.
        timer->deleteLater();
        act(SliderWindow());
    });
    timer->start(5);
}

} // namespace

class tst_frmSlider : public QObject {
    Q_OBJECT

private slots:
    // SliderWindow hands back one window shared by every test, so tests that move the slider set
    // it back.
    void opensAtZero() {
        frmSlider& window = SliderWindow();
        QCOMPARE(window.windowTitle(), QStringLiteral("Inicio Firmware"));
        QCOMPARE(window.Slider1->minimum(), 0);
        QCOMPARE(window.Slider1->maximum(), 100);
        QCOMPARE(window.Label1->text(), QStringLiteral("0 %"));
        QCOMPARE(window.m_intSlider, 0);
    }

    void movingShowsAndStoresTheValue() {
        frmSlider& window = SliderWindow();
        window.Slider1->setValue(37);
        QCOMPARE(window.Label1->text(), QStringLiteral("37 %"));
        QCOMPARE(window.m_intSlider, 37);
        // Back to 0, so later tests find the window as a fresh one.
        window.Slider1->setValue(0);
    }

    void okKeepsTheValueForTheNextTransfer() {
        WhenShown([](frmSlider& w) {
            w.Slider1->setValue(40);
            QTest::mouseClick(w.OKButton, Qt::LeftButton);
        });
        QCOMPARE(AskStartPercentage(), 40);
        QVERIFY(!SliderWindow().isVisible());
        int shownAt = -1;
        WhenShown([&shownAt](frmSlider& w) {
            shownAt = w.Slider1->value();
            w.OKButton->click();
        });
        // The second show opens at 40, the value OK returned before.
        QCOMPARE(AskStartPercentage(), 40);
        QCOMPARE(shownAt, 40);
    }

    void closingForgetsTheValue() {
        WhenShown([](frmSlider& w) {
            w.Slider1->setValue(70);
            w.close();
        });
        // Closing returns 0 and puts the slider and the label back at 0 as well.
        QCOMPARE(AskStartPercentage(), 0);
        QCOMPARE(SliderWindow().Slider1->value(), 0);
        QCOMPARE(SliderWindow().Label1->text(), QStringLiteral("0 %"));
    }
};

QTEST_MAIN(tst_frmSlider)
#include "tst_frmslider.moc"
