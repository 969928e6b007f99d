#include "ShellCommands.h"

#include "connection/frmProperties.h"
#include "frmAbout.h"
#include "frmTerminal.h"
#include "platform/Desktop.h"
#include "platform/HelpViewer.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

#include <QDir>

namespace {
// The manual is installed with the program, in its data folder.
const QString kManual = QStringLiteral("manual/index.html");
} // namespace

void mnuExit_Click(frmTerminal& w) {
    // Closing asks about unsaved changes, whatever closes the window.
    if (!w.close())
        return;
    UnloadProperties();
}

void mnContent_Click(frmTerminal&) {
    const QString manual = Paths::DataFile(kManual);
    if (!HelpViewer::Show(manual))
        Prompts::MsgBox(
            QStringLiteral("O manual não foi encontrado em \"%1\". Reinstale o Quellmar.")
                .arg(manual),
            Prompts::Buttons::Ok, Prompts::Icon::Information);
}

void mnuLogFolder_Click(frmTerminal&) {
    const QString folder = Paths::StateFolder();
    // The folder exists before the first log, so the file manager has something to show.
    Paths::MakePrivateFolder(folder);
    if (!Desktop::OpenFolder(folder))
        Prompts::MsgBox(QStringLiteral("Não foi possível abrir a pasta \"%1\".").arg(folder),
                        Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

void mnuSobre_Click(frmTerminal& w) {
    frmAbout about(&w);
    about.exec();
}
