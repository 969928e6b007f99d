#include "Startup.h"

#include "frmTerminal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Qt's own texts (standard buttons, file dialogs) in Portuguese, whatever the locale.
void loadPortugueseQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}
} // namespace

int RunQuellmar(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Quellmar"));
    loadPortugueseQtTexts(app);
    frmTerminal window;
    window.show();
    return QApplication::exec();
}
