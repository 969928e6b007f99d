/*
 * Tests the shell around the main window: the splash screen, the About box, the help viewer, the
 * log-folder menu item, the start-up sequence, and the command-line answers given without a
 * display. Modal windows are driven by whenModalLoopRuns. It polls until a modal widget is visible
 * inside a running nested event loop, then acts on it once. Prompts::Script records every message
 * box a step would show, so a test can prove none appeared. init runs before each test: it unloads
 * the shared properties window and deletes the settings file, so settings saved by one test cannot
 * be read by the next.
 */
#include "app/ShellCommands.h"
#include "app/Startup.h"
#include "app/StoredForm.h"
#include "app/frmAbout.h"
#include "app/frmSplash.h"
#include "app/frmTerminal.h"
#include "config/ConfigFile.h"
#include "connection/frmProperties.h"
#include "platform/Desktop.h"
#include "platform/HelpViewer.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Name under which SettingsStore keeps this program's settings; the start-up tests save under it
// and expect StartMainWindow to read the same store.
const QString kApp = QStringLiteral("Quellmar");

// Runs action on the modal window once its own event loop runs.  Events can be
// served while a window is still being shown, before its loop exists; closing
// it then would leave the loop waiting for a window that is gone.
void whenModalLoopRuns(std::function<void(QWidget*)> action) {
    // Has no parent because it must outlive this call; it keeps polling every 10 ms until a
    // suitable modal is found, and then removes itself.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // poll and action are captured by value, so the callback still has both after
    // whenModalLoopRuns has returned.
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // A level of 0 means no nested loop is running yet; a dialog's exec() raises it to at
        // least 1. The visibility check skips a modal that is still being built or is already
        // closing.
        if (QThread::currentThread()->loopLevel() == 0 || !modal || !modal->isVisible())
            return;
        // Stopped before acting, so that an action which opens another modal loop cannot be
        // entered a second time by this timer.
        poll->stop();
        // deleteLater rather than delete, because this code is running inside the timer's own
        // timeout signal.
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

void pressKeyOnSplash() {
    // Acts only when the first running modal is the splash; if another modal comes up first, the
    // poll is already spent and the splash waits for its own timer.
    whenModalLoopRuns([](QWidget* modal) {
        if (qobject_cast<frmSplash*>(modal))
            QTest::keyClick(modal, Qt::Key_Space);
    });
}

// Stands in for the desktop's file manager: records the folders it is asked to show.
class FileManager : public QObject {
    Q_OBJECT
public:
    // URLs in the order the handler received them; compared whole, so a second request would fail
    // the test.
    QList<QUrl> shown;
public slots:
    // QDesktopServices calls this slot by the name "show" given to setUrlHandler, so renaming it
    // breaks the routing.
    void show(const QUrl& url) { shown.append(url); }
};

} // namespace

// Start-up, splash, About.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void splashClosesOnAKey();
    void splashClosesByItself();
    void splashTexts();
    void aboutWindow();
    void helpShowsTheManual_data();
    void helpShowsTheManual();
    void helpContentsJumpToTheirSection();
    void helpViewerRefusesAMissingManual();
    void logFolderOpensInTheFileManager();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void startupEndsLoggedOutWithFileThenStore();
    void startupWithoutRecordedFile();
};

// The properties window is shared and reached through Properties(), so a test that left it loaded
// would change the next test's windows.
void ShellTest::init() {
    UnloadProperties();
    QFile::remove(SettingsStore::FilePath(kApp));
}

void ShellTest::splashClosesOnAKey() {
    frmSplash splash;
    // Armed before exec(), because exec() blocks in the splash's own loop; the timer fires inside
    // that loop and presses A.
    whenModalLoopRuns([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_A); });
    splash.exec();
    // Timer1 still running shows that the 3000 ms auto-close had not fired yet, so the key is what
    // closed the splash.
    QVERIFY(splash.Timer1->isActive()); // closed by the key, not by the time
    QVERIFY(!splash.isVisible());
}

void ShellTest::splashClosesByItself() {
    frmSplash splash;
    QCOMPARE(splash.Timer1->interval(), 3000);
    // Nothing presses a key here, so exec() returns only when the timer closes the splash, about
    // three seconds later.
    splash.exec();
    QVERIFY(!splash.Timer1->isActive());
    QVERIFY(!splash.isVisible());
}

void ShellTest::splashTexts() {
    frmSplash splash;
    QCOMPARE(splash.lblProductName->text(), QStringLiteral("Quellmar"));
    QCOMPARE(splash.lblVersion->text(), QStringLiteral("Version 1.0.0"));
    QCOMPARE(splash.lblPlatform->text(), PlatformText());
    QVERIFY(splash.lblPlatform->text().endsWith(QStringLiteral(" bits")));
    QVERIFY(splash.windowFlags() & Qt::SplashScreen);
}

void ShellTest::aboutWindow() {
    frmTerminal w;
    QString title, version, exitText;
    bool exitIsDefault = false;
    // The texts are copied out inside the callback, while the dialog still exists; clicking OK
    // ends its loop and lets trigger() return.
    whenModalLoopRuns([&](QWidget* modal) {
        auto* about = qobject_cast<frmAbout*>(modal);
        if (!about)
            return;
        title = about->windowTitle();
        version = about->lblVersion->text();
        exitText = about->ExitButton->text();
        exitIsDefault = about->ExitButton->isDefault();
        about->ExitButton->click();
    });
    // trigger() runs the About slot at once; that slot shows the dialog modally and returns only
    // after the callback has clicked OK.
    w.mnuSobre->trigger();
    QCOMPARE(title, QStringLiteral("About Quellmar"));
    // The build stamp is the executable's modification time in the system locale's short format,
    // so the expected text is built the same way, not written out.
    QCOMPARE(version,
             QStringLiteral("Version 1.0.0 - Build ") +
                 QLocale::system().toString(Desktop::ExecutableModified(), QLocale::ShortFormat));
    QCOMPARE(exitText, QStringLiteral("&OK"));
    QVERIFY(exitIsDefault);
}

// The manual opens in the program's own viewer, from F1 and from the menu alike.
void ShellTest::helpShowsTheManual_data() {
    QTest::addColumn<bool>("byKey");
    // Each row runs helpShowsTheManual once: true sends the F1 key, false triggers the Help menu
    // item.
    QTest::newRow("F1") << true;
    QTest::newRow("Ajuda, Conteúdo") << false;
}

void ShellTest::helpShowsTheManual() {
    QFETCH(bool, byKey);
    frmTerminal w;
    w.show();
    // The F1 shortcut fires only for the active window, so the window is activated and waited for
    // before the key is sent.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Prompts::Script script;
    QCOMPARE(w.mnContent->shortcut(), QKeySequence(Qt::Key_F1));
    if (byKey)
        QTest::keyClick(&w, Qt::Key_F1);
    else
        w.mnContent->trigger();
    QVERIFY(script.shown().isEmpty());
    HelpViewer* viewer = HelpViewer::Instance();
    QVERIFY(viewer);
    // Polled, because the viewer may appear only after pending events have been handled.
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Manual do Quellmar"));
    QVERIFY(viewer->Browser->toPlainText().contains(QStringLiteral("Conectar à unidade")));
    QStringList contents;
    for (int i = 0; i < viewer->Contents->count(); ++i)
        contents << viewer->Contents->item(i)->text();
    // filter matches substrings, so a size of exactly one also fails when a section title appears
    // twice in the contents list.
    for (const char* section : {"Conectar à unidade", "Login", "Ler e gravar parâmetros",
                                "Arquivos de configuração", "Diagnóstico", "Atualizar o firmware",
                                "Onde ficam os arquivos", "Problemas com a porta serial"})
        QVERIFY2(contents.filter(QString::fromUtf8(section)).size() == 1, section);
    // Closed so that the shared viewer is hidden again; helpViewerRefusesAMissingManual relies on
    // that.
    viewer->close();
}

// The manual opens at its title; choosing an entry of the table of contents
// brings its section to the top.
void ShellTest::helpContentsJumpToTheirSection() {
    frmTerminal w;
    w.mnContent->trigger();
    HelpViewer* viewer = HelpViewer::Instance();
    QVERIFY(viewer);
    // At 300 pixels the manual is taller than the browser, so a jump to the last section must move
    // the scroll bar above 0.
    viewer->resize(600, 300);
    QScrollBar* bar = viewer->Browser->verticalScrollBar();
    // Focus alone must not scroll: if focusing the list selected its first entry and moved the
    // view, the bar would leave 0.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(viewer->Contents, &focus);
    QCOMPARE(bar->value(), 0); // it opens at the manual's title, the list's focus or not
    QListWidgetItem* last = viewer->Contents->item(viewer->Contents->count() - 1);
    viewer->Contents->setCurrentItem(last);
    QTRY_VERIFY(bar->value() > 0);
    viewer->close();
}

void ShellTest::helpViewerRefusesAMissingManual() {
    QTemporaryDir folder;
    // The temporary folder is empty, so the index file does not exist and Show must return false.
    QVERIFY(!HelpViewer::Show(folder.filePath(QStringLiteral("index.html"))));
    // Instance may be null if no viewer was made, or be a viewer from an earlier test that must
    // stay hidden.
    QVERIFY(!HelpViewer::Instance() || !HelpViewer::Instance()->isVisible());
}

void ShellTest::logFolderOpensInTheFileManager() {
    const QString state = Paths::StateFolder();
    // The folder is deleted first, so the final isDir check proves that the menu item creates it.
    QDir(state).removeRecursively();
    FileManager files;
    // Routes file: URLs to files.show; it is removed right after the trigger so later tests get
    // the desktop default back.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "show");
    frmTerminal w;
    Prompts::Script script;
    w.mnuLogFolder->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(files.shown, QList<QUrl>{QUrl::fromLocalFile(state)});
    QVERIFY(QFileInfo(state).isDir());
}

// The splash closes, the window is logged out, the last file is loaded and then the store.
void ShellTest::startupEndsLoggedOutWithFileThenStore() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("unit.k57"));
    {
        frmTerminal source;
        source.txtAPN->setText(QStringLiteral("from file"));
        source.txtIP->setText(QStringLiteral("10.0.0.9"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigFileBytes(FormStored(source)));
    }
    // The file gives the APN "from file" and the store gives "from store"; ending with "from
    // store" proves the store is applied after the file.
    SettingsStore::SaveSetting(kApp, QStringLiteral("Properties"), QStringLiteral("File"), file);
    SettingsStore::SaveSetting(kApp, QStringLiteral("Fieldbeacon"), QStringLiteral("APN"),
                               QStringLiteral("from store"));
    frmTerminal w;
    // Ticked first, so that the check that start-up unticks it means something.
    w.mnuDepurar->setChecked(true);
    Prompts::Script script;
    // Armed before StartMainWindow, because that call shows the splash modally and blocks until it
    // closes.
    pressKeyOnSplash();
    StartMainWindow(w);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmSplash*>(window) || !window->isVisible());
    QVERIFY(script.shown().isEmpty());
    QVERIFY(!w.mnuDepurar->isChecked());
    QVERIFY(!w.mnuLogout->isEnabled());
    QVERIFY(!w.mnuGravar->isEnabled());
    QVERIFY(w.mnuLogin->isEnabled());
    QVERIFY(!w.tbButton(frmTerminal::kCancelButton)->isEnabled());
    QVERIFY(!w.tbButton(12)->isEnabled());
    QVERIFY(w.tbButton(7)->isEnabled());
    // The recorded path ends in .k57, but currentFileName keeps the path without that extension.
    QCOMPARE(w.currentFileName, folder.filePath(QStringLiteral("unit")));
    QCOMPARE(w.txtAPN->text(), QStringLiteral("from store"));
    QCOMPARE(w.txtHwPassword->text(), QStringLiteral("8073"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Quellmar"));
}

void ShellTest::startupWithoutRecordedFile() {
    // Only the store holds a value here; txtId showing 31 proves the store is applied even when no
    // file was recorded.
    SettingsStore::SaveSetting(kApp, QStringLiteral("Fieldbeacon"), QStringLiteral("Id"),
                               QStringLiteral("31"));
    frmTerminal w;
    Prompts::Script script;
    pressKeyOnSplash();
    StartMainWindow(w);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w.currentFileName, QString());
    QCOMPARE(w.txtId->text(), QStringLiteral("31"));
    QCOMPARE(w.dlgCommonDialog.fileName, QString());
}

void ShellTest::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    // start is a prefix checked with startsWith; "quellmar 1." accepts any version that begins
    // with 1.
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << "--help"
                            << "Usage: quellmar [--tick-pacing]";
    QTest::newRow("-h") << "-h"
                        << "Usage: quellmar [--tick-pacing]";
    QTest::newRow("--version") << "--version"
                               << "quellmar 1.";
}

// Asked on a machine without a display (a script, a package check), the
// window program answers and ends instead of aborting.
void ShellTest::helpAndVersionNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, start);
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the child has no display or platform plug-in chosen, so it must
    // answer these options before it needs a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    app.setProcessEnvironment(environment);
    // QUELLMAR_APP is a compile-time macro holding the program's path.
    app.start(QStringLiteral(QUELLMAR_APP), {option});
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    // On failure, the child's standard error becomes the failure message.
    QVERIFY2(QString::fromUtf8(app.readAllStandardOutput()).startsWith(start),
             qPrintable(app.readAllStandardError()));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
