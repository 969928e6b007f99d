/*
 * Builds the main window's toolbar from a fixed table of positions and maps a button's text back
 * to the menu action it stands for. Each table entry pairs a button text with a pointer to a
 * frmTerminal action member and a standard style icon; an entry with no text becomes a separator.
 * BuildToolBar fills w.tbButtons in table order, so index i of tbButtons is always table position
 * i, separators included. A click sends the button's text to tbToolBar_ButtonClick, and
 * ToolbarCommand resolves that text to its action by scanning the same table.
 */
#include "TerminalToolBar.h"

#include "frmTerminal.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

#include <array>

namespace {

// One toolbar position; a separator leaves command and icon at their defaults.
struct ToolbarPosition {
    const char* key; // also the button's text; nullptr for a separator
    QAction* frmTerminal::*command = nullptr;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
};

constexpr ToolbarPosition kSeparator{nullptr};

// Table order fixes the tbButtons indices, e.g. "Cancel" is index 16 counting from 0; any array
// slot past the listed entries is value-initialized with a null key and becomes a separator.
const std::array<ToolbarPosition, frmTerminal::kToolbarPositions> kPositions = {{
    {"Novo", &frmTerminal::mnuNew, QStyle::SP_FileIcon},
    {"Abrir", &frmTerminal::mnuOpen, QStyle::SP_DirOpenIcon},
    {"Salvar", &frmTerminal::mnuSave, QStyle::SP_DialogSaveButton},
    kSeparator,
    {"Configurar", &frmTerminal::mnuProperties, QStyle::SP_ComputerIcon},
    kSeparator,
    {"Login", &frmTerminal::mnuLogin, QStyle::SP_DialogYesButton},
    {"Logout", &frmTerminal::mnuLogout, QStyle::SP_DialogNoButton},
    {"Executar", &frmTerminal::mnuExecutar, QStyle::SP_MediaPlay},
    {"Parar", &frmTerminal::mnuParar, QStyle::SP_MediaStop},
    kSeparator,
    {"Gravar", &frmTerminal::mnuGravar, QStyle::SP_ArrowDown},
    {"Ler", &frmTerminal::mnuLer, QStyle::SP_ArrowUp},
    kSeparator,
    {"Debug", &frmTerminal::mnuDepurar, QStyle::SP_MessageBoxInformation},
    kSeparator,
    {"Cancel", &frmTerminal::mnuCancel, QStyle::SP_BrowserStop},
    kSeparator,
    {"Histórico", &frmTerminal::mnuHistorico, QStyle::SP_FileDialogDetailedView},
}};

} // namespace

void BuildToolBar(frmTerminal& w) {
    w.tbToolBar = w.addToolBar(QStringLiteral("tbToolBar"));
    w.tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    w.tbToolBar->setMovable(false);
    w.tbToolBar->setFloatable(false);
    w.tbToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Disabling the toggle action keeps the toolbar from being hidden through the main window's
    // context menu.
    w.tbToolBar->toggleViewAction()->setEnabled(false);
    for (std::size_t i = 0; i < kPositions.size(); ++i) {
        const ToolbarPosition& p = kPositions[i];
        if (!p.key) {
            // Separators are stored too, so tbButtons indices stay aligned with kPositions.
            w.tbButtons[i] = w.tbToolBar->addSeparator();
            continue;
        }
        const QString key = QString::fromUtf8(p.key);
        QAction* button = w.tbToolBar->addAction(w.style()->standardIcon(p.icon), key);
        QObject::connect(button, &QAction::triggered, &w,
                         [&w, key] { w.tbToolBar_ButtonClick(key); });
        w.tbButtons[i] = button;
    }
}

QAction* ToolbarCommand(const frmTerminal& w, const QString& key) {
    for (const ToolbarPosition& p : kPositions) {
        // The first entry with an equal text wins, and the member is read at call time, so the
        // result is whatever that action pointer holds now.
        if (p.key && key == QString::fromUtf8(p.key))
            return w.*p.command;
    }
    return nullptr;
}
