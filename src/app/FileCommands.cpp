/*
 * Links the main window to configuration files and to the settings store. Loading reads
 * FormStoredForLoading, fills it with CarregaArquivo or LoadSettings and shows it with ShowStored.
 * Saving passes FormStored to WriteConfigFile or SaveSettings. The window's dlgCommonDialog
 * carries the last file name and filter between dialogs, currentFileName holds the name without
 * its extension, and unsavedChanges lets New and Open ask before edits are lost.
 */
#include "FileCommands.h"

#include "ParameterForm.h"
#include "StoredForm.h"
#include "TerminalStates.h"
#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "connection/frmProperties.h"
#include "frmTerminal.h"
#include "link/Report.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"

#include <QFileInfo>

namespace {

const QString kExtension = QStringLiteral(".k57");
const QString kOpenFilter = QStringLiteral("*.k57");

// The chosen name with the default extension when it was given without one.
QString withDefaultExtension(const QString& name) {
    // Example: "setup" becomes "setup.k57", while "setup.txt" keeps its own extension.
    return QFileInfo(name).suffix().isEmpty() ? name + kExtension : name;
}

// Where the dialog starts: the last chosen file, or the current folder.
QString dialogStart(const CommonDialogState& dialog) {
    // Before any file is chosen, mnuOpen_Click puts the filter "*.k57" into fileName; a name with
    // '*' therefore starts the dialog in the current folder.
    return dialog.fileName.contains(QLatin1Char('*')) ? QStringLiteral(".") : dialog.fileName;
}

// The dialog asks before replacing a file it was shown; a name completed
// with the extension afterwards is asked about here.
bool mayReplace(const QString& chosen, const QString& name) {
    // When the name was not changed, the dialog has already asked. Example: choosing "setup" while
    // "setup.k57" exists asks here.
    if (name == chosen || !QFileInfo::exists(name))
        return true;
    return Prompts::MsgBox(
               QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?").arg(name),
               Prompts::Buttons::YesNo, Prompts::Icon::Warning, Prompts::kAppTitle,
               Prompts::Answer::No) == Prompts::Answer::Yes;
}

// Loads the file into what the window shows; false when it is no configuration file.
bool loadFile(frmTerminal& w, const QString& fileName) {
    StoredParameters s = FormStoredForLoading(w);
    // Only NotAConfigurationFile leaves the window untouched; every other load result is shown.
    if (CarregaArquivo(fileName, s) == LoadResult::NotAConfigurationFile)
        return false;
    ShowStored(w, s);
    return true;
}

} // namespace

void LoadWindowSettings(frmTerminal& w) {
    StoredParameters s = FormStoredForLoading(w);
    LoadSettings(s);
    ShowStored(w, s);
    w.comTerminal->setInputMode(SerialPort::InputMode::Binary);
}

void SaveWindowSettings(const frmTerminal& w) {
    SaveSettings(FormStored(w));
}

void SetCurrentFile(frmTerminal& w, const QString& fileName) {
    w.currentFileName = RetiraExtensao(fileName);
}

bool ConfirmDiscardUnsaved(const frmTerminal& w) {
    if (!w.unsavedChanges)
        return true;
    // No is the default, so simply confirming the box keeps the edits.
    return Prompts::MsgBox(QStringLiteral("Arquivo não está salvo. Deseja continuar mesmo assim?"),
                           Prompts::Buttons::YesNo, Prompts::Icon::Critical,
                           QStringLiteral("Aviso"), Prompts::Answer::No) == Prompts::Answer::Yes;
}

void LoadStartupFile(frmTerminal& w) {
    const QString file = StartupFileName();
    // The dialog remembers the start-up name even when it is empty or fails to load.
    w.dlgCommonDialog.fileName = file;
    if (!file.isEmpty() && loadFile(w, file))
        SetCurrentFile(w, file);
    // The store is shown after the file, so the store's values are applied over what the file set.
    LoadWindowSettings(w);
}

void SaveOnClose(const frmTerminal& w) {
    SaveWindowSettings(w);
    // A failure to record the start-up file is reported but does not stop the close; the store is
    // already saved.
    Attempt(QStringLiteral("CloseTerminal"), ReportVariant::LogAndBox,
            [&w] { SaveStartupFile(w.currentFileName); });
}

void mnuNew_Click(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return;
    w.unsavedChanges = false;
    w.currentFileName.clear();
    // ClearForNewFile works on the form's current values, and the result replaces them on screen.
    UnitParameters p = FormParameters(w);
    ClearForNewFile(p);
    ShowParameters(w, p);
}

void mnuOpen_Click(frmTerminal& w) {
    if (!ConfirmDiscardUnsaved(w))
        return;
    w.dlgCommonDialog.filter = kOpenFilter;
    // With no file yet, the filter stands in as the name, which makes dialogStart open the current
    // folder.
    if (w.dlgCommonDialog.fileName.isEmpty())
        w.dlgCommonDialog.fileName = kOpenFilter;
    const QString chosen = Prompts::OpenFileName(QStringLiteral("Abrir"), w.dlgCommonDialog.filter,
                                                 dialogStart(w.dlgCommonDialog));
    if (chosen.isEmpty())
        return;
    w.dlgCommonDialog.fileName = chosen;
    // A file that is not a configuration file is still remembered in the dialog state, but the
    // current file and the unsaved flag stay as they were.
    if (!loadFile(w, chosen))
        return;
    // The store is saved right after a load, so it matches what the window now shows.
    SaveWindowSettings(w);
    SetCurrentFile(w, chosen);
    // The window now shows what the file holds.
    w.unsavedChanges = false;
}

void mnuSave_Click(frmTerminal& w) {
    // Save always asks for a name; it never writes straight to the current file.
    const QString chosen = Prompts::SaveFileName(QStringLiteral("Salvar"), w.dlgCommonDialog.filter,
                                                 dialogStart(w.dlgCommonDialog));
    if (chosen.isEmpty())
        return;
    const QString name = withDefaultExtension(chosen);
    if (!mayReplace(chosen, name))
        return;
    // The name is remembered before the write, so a failed write still starts the next dialog
    // there.
    w.dlgCommonDialog.fileName = name;
    // WriteConfigFile returns a reason only on failure. The current file and the unsaved flag
    // change only after a successful write.
    if (const auto reason = WriteConfigFile(name, FormStored(w))) {
        Prompts::MsgBox(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(name, *reason),
            Prompts::Buttons::Ok, Prompts::Icon::Critical);
        return;
    }
    SetCurrentFile(w, name);
    w.unsavedChanges = false;
}

void mnuProperties_Click(frmTerminal& w) {
    SaveWindowSettings(w);
    // Saving first lets the dialog see the window's values. Loading afterwards takes over what the
    // dialog stored, even when Attempt caught a failure.
    Attempt(QStringLiteral("mnuProperties_Click"), ReportVariant::LogAndBox,
            [] { Properties().exec(); });
    LoadWindowSettings(w);
    ApplyLoggedOutState(w);
    // Clears a leftover cancel request, so the next wait is not cut short by it.
    w.unitWait.cancel = false;
}
