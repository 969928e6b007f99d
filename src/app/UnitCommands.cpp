/*
 * Asks the unit for its firmware version with the form's parameters, builds the message inside
 * Attempt, shows it only if non-empty, and always ends the command.
 */
#include "UnitCommands.h"

#include "ParameterForm.h"
#include "config/FirmwareVersion.h"
#include "config/FirmwareVersionQuery.h"
#include "link/Report.h"
#include "platform/Prompts.h"

void mnuVersionFirmware_Click(frmTerminal& w) {
    TerminalView view(w);
    const QByteArray reply = GetFirmwareVersion(FormParameters(w), view);
    QString message;
    Attempt(QStringLiteral("mnuVersionFirmware_Click"), ReportVariant::LogAndBox,
            [&] { message = FirmwareVersionMessage(reply); });
    if (!message.isEmpty())
        Prompts::MsgBox(message);
    view.endCommand();
}
