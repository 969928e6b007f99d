/*
 * Builds the main window's menu bar from a static table. Each Menu has a title and its items, and
 * each item names the frmTerminal member that receives the created QAction, with a caption and an
 * optional shortcut. BuildMenuBar must run before anything reads those action members, such as the
 * command and state tables that dereference them. Calling it twice would add a second set of menus
 * and leave the members pointing at the newer actions.
 */
#include "TerminalMenus.h"

#include "frmTerminal.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

struct MenuItem {
    // A null member pointer marks a separator; caption and shortcut then keep their empty
    // defaults.
    QAction* frmTerminal::*action; // nullptr: a separator
    const char* caption = "";
    const char* shortcut = "";
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

// Only the action is given, so caption and shortcut take the empty defaults.
constexpr MenuItem kSeparator{nullptr};

const std::vector<Menu>& menus() {
    // A function-local static built on the first call and shared by every later call.
    static const std::vector<Menu> table = {
        {"&Arquivo",
         {{&frmTerminal::mnuNew, "&Novo", "Ctrl+N"},
          {&frmTerminal::mnuOpen, "&Abrir", "Ctrl+A"},
          {&frmTerminal::mnuSave, "&Salvar", "Ctrl+S"},
          kSeparator,
          {&frmTerminal::mnuExit, "Sai&r", "Ctrl+X"}}},
        {"&Configurações", {{&frmTerminal::mnuProperties, "Porta Serial"}}},
        {"Co&mandos",
         {{&frmTerminal::mnuExecutar, "&Executar", "F5"},
          {&frmTerminal::mnuParar, "&Parar", "F6"},
          kSeparator,
          {&frmTerminal::mnuGravar, "&Gravar"},
          {&frmTerminal::mnuLer, "&Ler"},
          {&frmTerminal::mnuComparar, "&Comparar com a unidade"},
          {&frmTerminal::mnuCompararAntes, "Comparar antes de gravar"},
          {&frmTerminal::mnuVerificarDepois, "Verificar após gravar"},
          {&frmTerminal::mnuCopiaAntes, "Cópia no histórico antes de gravar"},
          {&frmTerminal::mnuCancel, "&Cancelar"},
          kSeparator,
          {&frmTerminal::mnuLogin, "&Login"},
          {&frmTerminal::mnuLogout, "&Logout"},
          kSeparator,
          {&frmTerminal::mnuIO, "&Entradas e Saídas"},
          {&frmTerminal::mnuAN, "Portas &Analógicas"},
          kSeparator,
          {&frmTerminal::mnuSinal, "&Verificar Sinal"},
          {&frmTerminal::mnuVersionFirmware, "Versão do &Firmware"},
          {&frmTerminal::mnuStatus, "&Status do Equipamento"},
          {&frmTerminal::mnuVersionGSM, "Informações do &Módulo"},
          {&frmTerminal::mnuSMS, "Enviar &SMS"},
          {&frmTerminal::mnuTrocaSimCard, "Trocar de SIMCARD"},
          {&frmTerminal::mnuLeSimCard, "Ler SIMCARD Atual"},
          {&frmTerminal::mnuDepurar, "&Depurar"},
          {&frmTerminal::mnuResetCPU, "Reset &CPU"},
          {&frmTerminal::mnuReset, "&Reset Watchdog"},
          {&frmTerminal::mnuSendFirmware, "&Enviar Firmware"},
          kSeparator,
          {&frmTerminal::mnuMonitor, "&Monitor de quadros"},
          {&frmTerminal::mnuHistorico, "&Histórico da unidade"}}},
        {"A&juda",
         {{&frmTerminal::mnContent, "&Conteúdo", "F1"},
          {&frmTerminal::mnuLogFolder, "Pasta de &Registros"},
          {&frmTerminal::mnuRelatorio, "Relatório de serviço"},
          {&frmTerminal::mnuSobre, "&Sobre", "Ctrl+F1"}}},
    };
    return table;
}

} // namespace

void BuildMenuBar(frmTerminal& w) {
    for (const Menu& m : menus()) {
        // Titles and captions hold non-ASCII letters such as "ç" and "ó", so they are decoded as
        // UTF-8.
        QMenu* menu = w.menuBar()->addMenu(QString::fromUtf8(m.title));
        for (const MenuItem& item : m.items) {
            // A separator consumes no member, so no action pointer is written for it.
            if (!item.action) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            // An empty shortcut string gives an empty QKeySequence, which means no shortcut.
            action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            // The new action is written into the window's member, replacing whatever pointer it
            // held.
            w.*item.action = action;
        }
    }
    // "&Depurar" carries a check mark while debug mode is on.
    w.mnuDepurar->setCheckable(true);
}
