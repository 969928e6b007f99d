#include "Startup.h"

#include "FileCommands.h"
#include "TerminalStates.h"
#include "connection/ConnectionSettings.h"
#include "frmSplash.h"
#include "frmTerminal.h"
#include "link/ErrorLog.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <QWindow>

namespace {

// Qt's own texts (standard buttons, file dialogs) in Portuguese, whatever the locale.
void loadPortugueseQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

// Room for the window manager's title bar and borders while they are not yet known.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);

} // namespace

void FitOnScreen(frmTerminal& w) {
    const QScreen* screen = w.screen();
    if (!screen)
        return;
    QMargins frame = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = kFrameAllowance;
    const QRect area = screen->availableGeometry();
    const QSize room = area.size().shrunkBy(frame);
    w.resize(w.sizeHint().boundedTo(room));
    const QSize outer = w.size().grownBy(frame);
    // move() places the frame's top-left corner.
    w.move(area.topLeft() +
           QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2));
}

void StartMainWindow(frmTerminal& w) {
    {
        frmSplash splash;
        splash.exec();
    }
    ShowProgress(w, 0, QString());
    w.mnuDepurar->setChecked(false);
    QApplication::setApplicationName(Prompts::kAppTitle);
    w.setWindowTitle(Prompts::kAppTitle);
    FitOnScreen(w);
    ApplyLoggedOutState(w);
    LoadStartupFile(w);
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(false);
}

int RunQuellmar(QApplication& app) {
    QApplication::setApplicationName(Prompts::kAppTitle);
    // "--tick-pacing": the runners pace their steps by timer ticks, as with
    // "[Runner] TickPacing=1", for this session.
    if (QApplication::arguments().contains(QStringLiteral("--tick-pacing")))
        ForcePacing(Pacing::Ticks);
    loadPortugueseQtTexts(app);
    RemoveOldLogs(Clock::Now().date());
    frmTerminal window;
    StartMainWindow(window);
    window.show();
    return QApplication::exec();
}
