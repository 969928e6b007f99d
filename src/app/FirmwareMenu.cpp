#include "FirmwareMenu.h"

#include "ParameterForm.h"
#include "firmware/FirmwareTransfer.h"
#include "firmware/frmSlider.h"
#include "frmTerminal.h"

void mnuSendFirmware_Click(frmTerminal& w) {
    TerminalView view(w);
    FirmwareWindow window{[&w](const QString& filter, const QString& fileName) {
                              w.dlgCommonDialog.filter = filter;
                              w.dlgCommonDialog.fileName = fileName;
                          },
                          [&w] { return AskStartPercentage(&w); },
                          {}};
    window.wait = &w.unitWait;
    SendFirmware(FormParameters(w), view, window);
}
