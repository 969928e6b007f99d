// The debugger window against a pty whose far end the test writes to.
#include "connection/PortChannel.h"
#include "connection/frmProperties.h"
#include "operations/frmDebug.h"
#include "platform/Desktop.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "sim/PtyPair.h"
#include "support/SimulatorFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

// Each test gets a new prompt script in init, and cleanup unloads the debugger window after it.
class DebugWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chunksAppearUnderTheirOwnStamps();
    void newTextGoesAtTheEndWhateverTheOperatorTyped();
    void okClosesAtTheSecondTick();
    void lineInPiecesShowsUnderOneStamp_data();
    void lineInPiecesShowsUnderOneStamp();
    void endsWhenItsLineIsLost();
    void listensWhileOpenOnly();
    void copyPutsTheWholeText();
    void copyOfAnEmptyBoxLeavesTheClipboardEmpty();
    void loadingClearsTextAndCloseRequest();
    void resizingKeepsTheButtonsBelowTheText();

private:
    // Answers any box (a channel that cannot open), so none blocks a test.
    std::unique_ptr<Prompts::Script> script;
};

namespace {

// Text of the received box split into lines; blank lines count too.
QStringList lines(const frmDebug& window) {
    return window.txtRecv1->toPlainText().split(QLatin1Char('\n'));
}

// Judges a block by the weight of its first fragment.
bool isBold(const QTextBlock& block) {
    return block.begin().fragment().charFormat().fontWeight() == QFont::Bold;
}

// Counts non-empty bold blocks, the window's stamp lines; empty blocks are skipped.
int stamps(const frmDebug& window) {
    int count = 0;
    for (QTextBlock b = window.txtRecv1->document()->begin(); b.isValid(); b = b.next())
        count += !b.text().isEmpty() && isBold(b) ? 1 : 0;
    return count;
}

// Ticks the window by hand.
void tick(frmDebug& window) {
    // The handler is called directly and the timer stopped after it, so only the test decides when
    // the next tick happens.
    window.Timer1_Timer();
    window.Timer1->stop();
}

// Opens the window on the pty and waits until it listens.
bool showListening(frmDebug& window) {
    window.show();
    // est_estado reaching 1 is taken as listening; false if WaitUntil gives up first.
    return WaitUntil([&] { return window.est_estado == 1; });
}

} // namespace

void DebugWindowTest::init() {
    script = std::make_unique<Prompts::Script>();
}

void DebugWindowTest::cleanup() {
    UnloadDebugWindow();
    script.reset();
}

void DebugWindowTest::chunksAppearUnderTheirOwnStamps() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    frmDebug& window = DebugWindow();
    QVERIFY(showListening(window));

    QVERIFY(unit.writeToTool("dbg: first chunk"));
    QVERIFY(WaitUntil([&] { return window.txtRecv1->toPlainText().contains("first chunk"); }));
    // Explicit length 19 because the text holds a NUL: 11 bytes of "dbg: second", the NUL, 6 of
    // "chunk " and 0xE7.
    QVERIFY(unit.writeToTool(QByteArray("dbg: second\0chunk \xE7", 19)));
    QVERIFY(WaitUntil([&] { return window.txtRecv1->toPlainText().contains("second"); }));
    // Five lines: a leading empty one, then a stamp and its chunk for each write.
    QVERIFY(WaitUntil([&] { return lines(window).size() == 5; }));

    const QStringList shown = lines(window);
    QCOMPARE(shown[0], QString());
    // Stamp lines carry the two-digit year.
    QVERIFY(shown[1].contains(QString::number(QDate::currentDate().year() % 100)));
    QCOMPARE(shown[2], QStringLiteral("dbg: first chunk"));
    QVERIFY(shown[3].contains(QString::number(QDate::currentDate().year() % 100)));
    // The NUL survives into the text and 0xE7 shows as ç, its Latin-1 character.
    QCOMPARE(shown[4], QStringLiteral("dbg: second") + QChar(0) + QStringLiteral("chunk ç"));

    const QTextDocument* document = window.txtRecv1->document();
    // Stamps are bold and chunks are not.
    QVERIFY(isBold(document->findBlockByNumber(1)));
    QVERIFY(!isBold(document->findBlockByNumber(2)));
    QVERIFY(isBold(document->findBlockByNumber(3)));
    QVERIFY(!isBold(document->findBlockByNumber(4)));
    // The port stays open while the window listens.
    QVERIFY(window.channel().serialPort().isOpen());
}

void DebugWindowTest::newTextGoesAtTheEndWhateverTheOperatorTyped() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    frmDebug& window = DebugWindow();
    window.txtRecv1->setPlainText(QStringLiteral("typed"));
    QVERIFY(showListening(window));
    QTextCursor cursor = window.txtRecv1->textCursor();
    // The cursor goes to the start, where typing would insert.
    cursor.movePosition(QTextCursor::Start);
    window.txtRecv1->setTextCursor(cursor);

    QVERIFY(unit.writeToTool("unit text"));
    QVERIFY(WaitUntil([&] { return window.txtRecv1->toPlainText().contains("unit text"); }));

    // The unit's text lands after the existing line regardless of where the cursor was.
    QVERIFY(window.txtRecv1->toPlainText().startsWith(QStringLiteral("typed\n")));
    QVERIFY(window.txtRecv1->toPlainText().endsWith(QStringLiteral("\nunit text")));
}

// The unit talks all the time; the window takes its words from its own timer
// while open, each chunk under a bold stamp, and stops listening once closed.
void DebugWindowTest::listensWhileOpenOnly() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    QTimer talker;
    // A line every 100 ms for about two seconds of listening.
    connect(&talker, &QTimer::timeout, this, [&] { unit.writeToTool("dbg: state=run\r\n"); });
    talker.start(100);
    frmDebug& window = DebugWindow();
    QVERIFY(showListening(window));

    QTest::qWait(2000);
    window.Command1->click();
    QVERIFY(WaitUntil([&] { return !window.isVisible(); }));

    int stamps = 0;
    for (QTextBlock b = window.txtRecv1->document()->begin(); b.isValid(); b = b.next())
        stamps += isBold(b) ? 1 : 0;
    // Loose bounds, since how many ticks find data depends on the machine; what matters is several
    // chunks, each under a stamp.
    QVERIFY2(stamps >= 3 && stamps <= 20, qPrintable(QStringLiteral("%1 stamps").arg(stamps)));
    // Once closed, the port is shut and a further second of talk leaves the text unchanged.
    QVERIFY(!window.channel().serialPort().isOpen());
    const QString shown = window.txtRecv1->toPlainText();
    QTest::qWait(1000);
    QCOMPARE(window.txtRecv1->toPlainText(), shown);
}

void DebugWindowTest::okClosesAtTheSecondTick() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    frmDebug& window = DebugWindow();
    bool closedEarly = false;
    int ticksAfterOk = -1;
    int ticksWhenHidden = -1;
    // Runs after the window's own tick handler.
    connect(window.Timer1, &QTimer::timeout, this, [&] {
        // -1 means OK is not yet pressed; ticks before it are ignored.
        if (ticksAfterOk < 0)
            return;
        ++ticksAfterOk;
        // Records the first tick, counted from OK, that finds the window hidden.
        if (!window.isVisible() && ticksWhenHidden < 0)
            ticksWhenHidden = ticksAfterOk;
        // Hidden already at the first tick after OK means it closed too early.
        if (ticksAfterOk == 1 && !window.isVisible())
            closedEarly = true;
    });
    // Queued with the window as context, so it runs inside exec's event loop: show and listen,
    // give the unit text, arm the count, press OK.
    QTimer::singleShot(0, &window, [&] {
        QVERIFY(showListening(window));
        QVERIFY(unit.writeToTool("last words"));
        ticksAfterOk = 0;
        window.Command1->click();
    });

    window.exec(); // ends when the window hides itself

    QVERIFY(DebugCloseRequest());
    QVERIFY(!closedEarly);
    // Hidden after the second tick, with the close request raised, listening state back to 0, the
    // last text read in and the port closed.
    QCOMPARE(ticksWhenHidden, 2);
    QCOMPARE(window.est_estado, 0);
    QVERIFY(window.txtRecv1->toPlainText().contains("last words"));
    QVERIFY(!window.channel().serialPort().isOpen());
}

void DebugWindowTest::lineInPiecesShowsUnderOneStamp_data() {
    QTest::addColumn<bool>("tickPacing");
    QTest::newRow("events") << false;
    QTest::newRow("ticks") << true;
}

// A tick that finds half a line waits for the rest of it (its line end, or
// the reply time-out), under either pacing: the line shows whole, under one stamp.
void DebugWindowTest::lineInPiecesShowsUnderOneStamp() {
    QFETCH(bool, tickPacing);
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // Pacing comes from the data row and is set before the window is created.
    SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", tickPacing ? "1" : "0");
    Properties().cboSpeed->setCurrentText(QStringLiteral("600"));
    frmDebug& window = DebugWindow();
    QVERIFY(showListening(window));
    // The test drives the ticks from here on.
    window.Timer1->stop();

    QVERIFY(unit.writeToTool("dbg: hal"));
    // Ticks only once the half line reached the channel's input buffer, so the tick finds it.
    QVERIFY(WaitUntil([&] { return window.channel().InBufferCount() > 0; }));
    tick(window);
    QVERIFY(unit.writeToTool("f done\r\n"));
    // Under event pacing the window may already have shown the line; otherwise the rest waits in
    // the buffer for a tick.
    QVERIFY(WaitUntil([&] {
        return window.channel().InBufferCount() > 0 ||
               window.txtRecv1->toPlainText().contains("done");
    }));
    // Tick pacing needs one more tick to take the rest.
    if (tickPacing)
        tick(window);
    // Reset before the checks so a failing check below cannot leave tick pacing on.
    SettingsStore::SaveSetting("Quellmar", "Runner", "TickPacing", "0");

    // "hal" and "f done" are joined into one line under a single stamp.
    QVERIFY(window.txtRecv1->toPlainText().contains("dbg: half done"));
    QCOMPARE(stamps(window), 1);
}

// A serial device pulled while the window listens: reported once, and the
// window ends as "OK" ends it.
void DebugWindowTest::endsWhenItsLineIsLost() {
    SimulatorFixture unit;
    QVERIFY2(unit.startPty(), qPrintable(unit.errorString()));
    // A second pty pair stands for a serial device; COM1 is pointed at its slave end.
    auto device = std::make_unique<sim::PtyPair>();
    QVERIFY(device->isOpen());
    const QString path = device->slavePath();
    SettingsStore::SaveSetting("Quellmar", "Ports", "COM1", path);
    frmDebug& window = DebugWindow();
    QVERIFY(showListening(window));
    // Destroying the pair takes the device away while the window listens.
    device.reset();
    QVERIFY(WaitUntil([&] { return !window.isVisible(); }));
    QVERIFY(DebugCloseRequest());
    QVERIFY(!window.channel().serialPort().isOpen());
    // Exactly one box, naming the port and its path.
    QCOMPARE(script->messages(),
             QStringList{QStringLiteral("A porta COM1 (%1) foi desconectada.").arg(path)});
}

void DebugWindowTest::copyPutsTheWholeText() {
    frmDebug& window = DebugWindow();
    window.txtRecv1->setPlainText(QStringLiteral("line one\nline two"));
    // Other text on the clipboard first, so the copy must replace it.
    Desktop::SetClipboardText(QStringLiteral("before"));

    window.cmdCopy->click();

    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("line one\nline two"));
}

void DebugWindowTest::copyOfAnEmptyBoxLeavesTheClipboardEmpty() {
    frmDebug& window = DebugWindow();
    Desktop::SetClipboardText(QStringLiteral("before"));

    window.cmdCopy->click();

    // An empty box empties the clipboard rather than leaving the old text.
    QCOMPARE(Desktop::ClipboardText(), QString());
}

void DebugWindowTest::loadingClearsTextAndCloseRequest() {
    // Set before loading, to show that loading clears it.
    DebugCloseRequest() = true;
    frmDebug& window = DebugWindow();
    QVERIFY(!DebugCloseRequest());
    QVERIFY(window.txtRecv1->toPlainText().isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Debugger"));
    QCOMPARE(window.Command1->text(), QStringLiteral("OK"));
    QVERIFY(window.Command1->isDefault());
    QCOMPARE(window.cmdCopy->text(), QStringLiteral("Copy"));
    // No close button: OK is the only way out shown.
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
}

void DebugWindowTest::resizingKeepsTheButtonsBelowTheText() {
    frmDebug& window = DebugWindow();
    window.show();
    window.resize(800, 400);
    // Lets the resize reach the window before measuring.
    QTest::qWait(10);
    // Pixels per twip from the logical DPI, 1440 twips to an inch; at 96 dpi a twip is about
    // 0.0667 pixels.
    const double twip = window.logicalDpiX() / 1440.0;
    const int okHeight = window.Command1->height();
    // At 96 dpi the text is 800 - 7 = 793 wide, and OK sits at x = round(3960 × 0.0667) = 264.
    QCOMPARE(window.txtRecv1->width(), 800 - qRound(100 * twip));
    // Height leaves room for OK plus 400 twips, 27 pixels at 96 dpi.
    QCOMPARE(window.txtRecv1->height(), 400 - okHeight - qRound(400 * twip));
    QCOMPARE(window.Command1->y(), 400 - okHeight - qRound(400 * twip));
    QCOMPARE(window.cmdCopy->y(), window.Command1->y());
    QCOMPARE(window.Command1->x(), qRound(3960 * twip));
}

QTEST_MAIN(DebugWindowTest)
#include "tst_frmdebug.moc"
