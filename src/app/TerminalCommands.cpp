#include "TerminalCommands.h"

#include "ShellCommands.h"
#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "frmTerminal.h"

#include <QAction>

namespace {

struct CommandRow {
    QAction* frmTerminal::*item;
    void (*command)(frmTerminal&);
};

constexpr CommandRow kCommands[] = {
    {&frmTerminal::mnuNew, mnuNew_Click},
    {&frmTerminal::mnuOpen, mnuOpen_Click},
    {&frmTerminal::mnuSave, mnuSave_Click},
    {&frmTerminal::mnuExit, mnuExit_Click},
    {&frmTerminal::mnuProperties, mnuProperties_Click},
    {&frmTerminal::mnContent, mnContent_Click},
    {&frmTerminal::mnuSobre, mnuSobre_Click},
};

} // namespace

void ConnectCommands(frmTerminal& w) {
    for (const CommandRow& row : kCommands) {
        auto command = row.command;
        QObject::connect(w.*row.item, &QAction::triggered, &w, [&w, command] { command(w); });
    }
}
