#include "app/Startup.h"
#include "app/frmTerminal.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

// The main window on the screen it opens on: CTest runs this program on the
// default offscreen screen and on forced laptop screens (1366 x 768, and
// 1920 x 1080 at scale 2), see tests/app/CMakeLists.txt.
class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void opensFullyVisibleAndCentred();
    void shrinksBelowItsContentWithScrollBars();
};

namespace {

QRect onScreen(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

void ScreenFitTest::opensFullyVisibleAndCentred() {
    frmTerminal w;
    FitOnScreen(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    qInfo() << "screen" << area << "window" << w.frameGeometry();
    QVERIFY(area.contains(w.frameGeometry()));
    // Placed again once the window system has told the frame, it is centred exactly.
    FitOnScreen(w);
    QVERIFY(area.contains(w.frameGeometry()));
    QVERIFY(qAbs(w.frameGeometry().center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(w.frameGeometry().center().y() - area.center().y()) <= 1);
    for (const QWidget* part : std::initializer_list<const QWidget*>{
             w.menuBar(), w.tbToolBar, w.lblFirmware, w.ProgressBar1, w.sbrStatus})
        QVERIFY2(area.contains(onScreen(part)), qPrintable(part->objectName()));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // On a screen the groups do not fit, they scroll instead of being cut off.
    auto* groups = w.findChild<QScrollArea*>();
    QVERIFY(groups);
    const bool fits = groups->widget()->sizeHint().height() <= groups->viewport()->height();
    QTRY_COMPARE(groups->verticalScrollBar()->isVisible(), !fits);
}

void ScreenFitTest::shrinksBelowItsContentWithScrollBars() {
    frmTerminal w;
    FitOnScreen(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize small(420, 360);
    w.resize(small);
    QTRY_COMPARE(w.size(), small);
    auto* groups = w.findChild<QScrollArea*>();
    QVERIFY(groups);
    QTRY_VERIFY(groups->verticalScrollBar()->isVisible());
    QVERIFY(groups->horizontalScrollBar()->isVisible());
    QVERIFY(w.rect().contains(QRect(w.sbrStatus->mapTo(&w, QPoint(0, 0)), w.sbrStatus->size())));
}

QTEST_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
