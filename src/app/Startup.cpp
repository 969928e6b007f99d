#include "Startup.h"

#include "TerminalStates.h"
#include "config/ParameterSettings.h"
#include "frmSplash.h"
#include "frmTerminal.h"
#include "platform/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

namespace {

// Qt's own texts (standard buttons, file dialogs) in Portuguese, whatever the locale.
void loadPortugueseQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void centreOnScreen(frmTerminal& w) {
    w.adjustSize();
    if (const QScreen* screen = w.screen())
        w.move(screen->geometry().center() - w.rect().center());
}

} // namespace

void StartMainWindow(frmTerminal& w) {
    {
        frmSplash splash;
        splash.exec();
    }
    ShowProgress(w, 0, QString());
    w.mnuDepurar->setChecked(false);
    QApplication::setApplicationName(Prompts::kAppTitle);
    w.setWindowTitle(Prompts::kAppTitle);
    centreOnScreen(w);
    ApplyLoggedOutState(w);
    LoadStartupFile(w);
    w.tbButton(frmTerminal::kCancelButton)->setEnabled(false);
}

int RunQuellmar(QApplication& app) {
    QApplication::setApplicationName(Prompts::kAppTitle);
    loadPortugueseQtTexts(app);
    frmTerminal window;
    StartMainWindow(window);
    window.show();
    return QApplication::exec();
}
