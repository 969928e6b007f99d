#include "ShellCommands.h"

#include "config/ConfigFile.h"
#include "connection/frmProperties.h"
#include "frmAbout.h"
#include "frmTerminal.h"
#include "platform/Desktop.h"
#include "platform/Prompts.h"

#include <QFileInfo>

namespace {
const QString kHelpFile = QStringLiteral("quellmar.hlp");
}

void mnuExit_Click(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return;
    w.close();
    UnloadProperties();
}

void mnContent_Click(frmTerminal&) {
    if (!QFileInfo::exists(kHelpFile)) {
        Prompts::MsgBox(
            QStringLiteral("O arquivo de ajuda \"%1\" não foi encontrado na pasta atual.")
                .arg(kHelpFile),
            Prompts::Buttons::Ok, Prompts::Icon::Information);
        return;
    }
    if (!Desktop::OpenDocument(kHelpFile))
        Prompts::MsgBox(QStringLiteral("Não foi possível abrir o arquivo de ajuda \"%1\": não há "
                                       "programa para exibi-lo.")
                            .arg(kHelpFile),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

void mnuSobre_Click(frmTerminal& w) {
    frmAbout about(&w);
    about.exec();
}
