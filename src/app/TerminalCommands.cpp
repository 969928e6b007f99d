/*
 * Wires each menu action of the main window to its command. A table pairs pointers to
 * frmTerminal's action members with plain command functions. ConnectCommands walks the table once
 * and then connects the group write buttons and the write safeguards. The actions must already
 * exist when it runs. Running it twice would connect every command twice.
 */
#include "TerminalCommands.h"

#include "CompareCommands.h"
#include "DiagnosticsMenu.h"
#include "FileCommands.h"
#include "FirmwareMenu.h"
#include "IOMenu.h"
#include "LoginMenu.h"
#include "ReadCommand.h"
#include "ReportMenu.h"
#include "ShellCommands.h"
#include "UnitCommands.h"
#include "WriteCommands.h"
#include "frmHistory.h"
#include "frmMonitor.h"
#include "frmTerminal.h"

#include <QAction>

namespace {

struct CommandRow {
    // A pointer to the member that holds the action, so one constexpr table serves any window.
    QAction* frmTerminal::*item;
    void (*command)(frmTerminal&);
};

// Actions not listed here, such as mnuCompararAntes, mnuVerificarDepois and mnuCopiaAntes, get no
// command from this table.
constexpr CommandRow kCommands[] = {
    {&frmTerminal::mnuNew, mnuNew_Click},
    {&frmTerminal::mnuOpen, mnuOpen_Click},
    {&frmTerminal::mnuSave, mnuSave_Click},
    {&frmTerminal::mnuExit, mnuExit_Click},
    {&frmTerminal::mnuProperties, mnuProperties_Click},
    {&frmTerminal::mnContent, mnContent_Click},
    {&frmTerminal::mnuLogFolder, mnuLogFolder_Click},
    {&frmTerminal::mnuRelatorio, mnuRelatorio_Click},
    {&frmTerminal::mnuSobre, mnuSobre_Click},
    {&frmTerminal::mnuLogin, mnuLogin_Click},
    {&frmTerminal::mnuLogout, mnuLogout_Click},
    {&frmTerminal::mnuExecutar, mnuExecutar_Click},
    {&frmTerminal::mnuParar, mnuParar_Click},
    {&frmTerminal::mnuDepurar, mnuDepurar_Click},
    {&frmTerminal::mnuCancel, mnuCancel_Click},
    {&frmTerminal::mnuVersionFirmware, mnuVersionFirmware_Click},
    {&frmTerminal::mnuIO, mnuIO_Click},
    {&frmTerminal::mnuAN, mnuAN_Click},
    {&frmTerminal::mnuGravar, mnuGravar_Click},
    {&frmTerminal::mnuLer, mnuLer_Click},
    {&frmTerminal::mnuComparar, mnuComparar_Click},
    {&frmTerminal::mnuSinal, mnuSinal_Click},
    {&frmTerminal::mnuStatus, mnuStatus_Click},
    {&frmTerminal::mnuVersionGSM, mnuVersionGSM_Click},
    {&frmTerminal::mnuSMS, mnuSMS_Click},
    {&frmTerminal::mnuTrocaSimCard, mnuTrocaSimCard_Click},
    {&frmTerminal::mnuLeSimCard, mnuLeSimCard_Click},
    {&frmTerminal::mnuResetCPU, mnuResetCPU_Click},
    {&frmTerminal::mnuReset, mnuReset_Click},
    {&frmTerminal::mnuSendFirmware, mnuSendFirmware_Click},
    {&frmTerminal::mnuMonitor, mnuMonitor_Click},
    {&frmTerminal::mnuHistorico, mnuHistorico_Click},
};

} // namespace

void ConnectCommands(frmTerminal& w) {
    for (const CommandRow& row : kCommands) {
        // The function pointer is copied out of the row, so the lambda does not depend on the loop
        // variable.
        auto command = row.command;
        // w is the connection's context object, so each connection ends with the window it
        // captures by reference.
        QObject::connect(w.*row.item, &QAction::triggered, &w, [&w, command] { command(w); });
    }
    ConnectGroupWrites(w);
    ConnectWriteSafeguards(w);
}
