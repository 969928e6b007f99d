#include "app/Startup.h"
#include "app/frmAbout.h"
#include "app/frmCompare.h"
#include "app/frmMonitor.h"
#include "app/frmSplash.h"
#include "app/frmTerminal.h"
#include "connection/frmProperties.h"
#include "firmware/frmSlider.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "operations/StatusReport.h"
#include "operations/frmAnalog.h"
#include "operations/frmDebug.h"
#include "operations/frmIO.h"
#include "platform/PortList.h"
#include "platform/Prompts.h"
#include "runner/frmCommunication.h"
#include "runner/frmProgressBar.h"
#include "runner/frmProgressBar2.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

// The main window on the screen it opens on: CTest runs this program on the
// default offscreen screen and on forced laptop screens (1366 x 768, and
// 1920 x 1080 at scale 2), see tests/app/CMakeLists.txt.
class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void opensFullyVisibleAndCentred();
    void shrinksBelowItsContentWithScrollBars();
    void everyOtherWindowOpensFullyVisible_data();
    void everyOtherWindowOpensFullyVisible();
    void longMessageBoxFits();
    void monitorKeepsTheCrcColumnAfterALongReply();
    void detectedPortsShowEveryColumn();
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
    // A technician's 1366x768 laptop shows every group at once: the width is there to use.
    if (area.width() >= 1366 && area.height() >= 768)
        QVERIFY2(fits, qPrintable(QStringLiteral("groups %1 high in a view %2 high")
                                      .arg(groups->widget()->sizeHint().height())
                                      .arg(groups->viewport()->height())));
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

namespace {

// A window as it opens for its work, its timers held so that nothing talks to a unit.
using Opener = std::function<QWidget*()>;

template <typename Window> Opener held(std::function<Window*()> make) {
    return [make] {
        Window* w = make();
        w->Timer1->stop();
        return static_cast<QWidget*>(w);
    };
}

// A runner window opens for a job of one step that waits long for its reply.
template <typename Runner> Opener waiting() {
    return [] {
        auto* w = new Runner;
        w->dados_add(MontaComando(1, 17, 1, Vetor(1), false));
        w->resp_add(MontaComando(1, Reply::kAck, 1, Vetor(17), false));
        w->string_add(QStringLiteral("Comando 17"));
        w->i_timeout = 10.0f;
        return static_cast<QWidget*>(w);
    };
}

std::int16_t unitOne() {
    return 1;
}

// Room for a window manager's title bar and borders, which the offscreen screen lacks.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);

// What the window shows is all there: on screen with room for its frame, and
// no smaller than its layout needs once the layout has caught up with the
// texts it was given.
void verifyFullyVisible(const QWidget* w) {
    const QRect area = w->screen()->availableGeometry();
    const auto fits = [&] {
        const QSize needed = w->minimumSizeHint();
        const QSize framed = w->frameGeometry().size().grownBy(kFrameAllowance);
        return area.contains(w->frameGeometry()) && framed.width() <= area.width() &&
               framed.height() <= area.height() &&
               (!needed.isValid() ||
                (w->width() >= needed.width() && w->height() >= needed.height()));
    };
    QTRY_VERIFY_WITH_TIMEOUT(fits(), 2000);
    qInfo() << w->windowTitle() << "screen" << area << "window" << w->frameGeometry();
}

} // namespace

void ScreenFitTest::everyOtherWindowOpensFullyVisible_data() {
    QTest::addColumn<Opener>("open");
    QTest::newRow("frmProgressBar") << waiting<frmProgressBar>();
    QTest::newRow("frmProgressBar2") << waiting<frmProgressBar2>();
    QTest::newRow("frmCommunication")
        << held<frmCommunication>([] { return new frmCommunication; });
    QTest::newRow("frmIO") << held<frmIO>([] { return new frmIO(unitOne); });
    QTest::newRow("frmAnalog") << held<frmAnalog>([] { return new frmAnalog(unitOne); });
    QTest::newRow("frmDebug") << held<frmDebug>([] { return new frmDebug; });
    QTest::newRow("frmSplash") << held<frmSplash>([] { return new frmSplash; });
    QTest::newRow("frmSlider") << Opener([] { return new frmSlider; });
    QTest::newRow("frmAbout") << Opener([] { return new frmAbout; });
    QTest::newRow("frmMonitor") << Opener([] { return new frmMonitor; });
    // Every compared field differing, each with a long value.
    QTest::newRow("frmCompare") << Opener([] {
        UnitParameters window;
        UnitParameters unit;
        for (ParameterField field : kTextFields) {
            *window.text(field) = QString(30, QLatin1Char('a'));
            *unit.text(field) = QString(30, QLatin1Char('b'));
        }
        const auto& fields = ComparedFields();
        const QSet<ParameterField> readBack(fields.begin(), fields.end());
        return static_cast<QWidget*>(new frmCompare(CompareParameters(window, unit, readBack)));
    });
    QTest::newRow("frmProperties, port tab") << Opener([] {
        frmProperties& p = Properties();
        p.tabs->setCurrentIndex(0);
        return static_cast<QWidget*>(&p);
    });
}

void ScreenFitTest::everyOtherWindowOpensFullyVisible() {
    QFETCH(Opener, open);
    Prompts::Script prompts; // a window that reports at once does so here, not in a box
    frmTerminal owner;
    FitOnScreen(owner);
    owner.show();
    QWidget* w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    verifyFullyVisible(w);
    w->hide();
    if (w == &Properties())
        UnloadProperties();
    else
        delete w;
}

// The longest message the tool shows, the unit's status report, stays on screen.
void ScreenFitTest::longMessageBoxFits() {
    frmTerminal owner;
    FitOnScreen(owner);
    owner.show();
    const QByteArray reply(100, '\0'); // every field of the report present
    bool checked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        verifyFullyVisible(box);
        checked = true;
        box->accept();
    });
    poll.start(10);
    Prompts::MsgBox(StatusReportText(reply));
    QVERIFY(checked);
}

namespace {

// A column is readable when the whole of it lies inside the view, without scrolling.
void verifyColumnInView(const QAbstractItemView* view, const QHeaderView* header, int column) {
    const auto inView = [&] {
        const int left = header->sectionViewportPosition(column);
        return !header->isSectionHidden(column) && left >= 0 &&
               left + header->sectionSize(column) <= view->viewport()->width();
    };
    QTRY_VERIFY_WITH_TIMEOUT(inView(), 2000);
}

} // namespace

// A status reply is a hundred bytes long: the monitor's last column stays in
// sight, and "Dados" shows what room is left.
void ScreenFitTest::monitorKeepsTheCrcColumnAfterALongReply() {
    LoggedFrame reply;
    reply.direction = FrameDirection::Received;
    reply.isFrame = true;
    reply.unitId = 1;
    reply.code = Reply::kAck;
    reply.payload = QByteArray(1, char(Command::kStatus)) + QByteArray(100, '\x5A');
    reply.length = int(reply.payload.size());
    reply.crcOk = true;
    FrameLog log;
    log.keep(reply); // before the monitor opens, and again while it shows
    frmMonitor monitor(nullptr, log);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    log.keep(reply);
    QCOMPARE(monitor.lstFrames->rowCount(), 2);
    const int crc = monitor.lstFrames->columnCount() - 1;
    QCOMPARE(monitor.lstFrames->horizontalHeaderItem(crc)->text(), QStringLiteral("CRC"));
    verifyColumnInView(monitor.lstFrames, monitor.lstFrames->horizontalHeader(), crc);
    for (int row = 0; row < 2; ++row) {
        const QTableWidgetItem* data = monitor.lstFrames->item(row, crc - 1);
        QCOMPARE(data->toolTip(), data->text()); // the whole payload, where the column cuts it
    }
}

// A USB adapter with its stable name: all five columns of "Portas detectadas" in sight.
void ScreenFitTest::detectedPortsShowEveryColumn() {
    PortList::SetSource([] {
        return QList<SerialPortEntry>{
            {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3QX2-if00-port0",
             "FT232R USB UART", "FTDI", "A10K3QX2"},
            {"/dev/ttyACM0",
             "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_"
             "Controller_0001-if00-port0",
             "CP2102N USB to UART Bridge Controller", "Silicon Labs", "0001"}};
    });
    frmProperties& p = Properties();
    p.tabs->setCurrentIndex(0);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QCOMPARE(p.lstPorts->topLevelItemCount(), 2);
    verifyFullyVisible(&p);
    verifyColumnInView(p.lstPorts, p.lstPorts->header(), p.lstPorts->columnCount() - 1);
    UnloadProperties();
    PortList::SetSource({});
}

QTEST_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
