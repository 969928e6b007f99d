/*
 * Runs the firmware transfer on the form's parameters and records it, with the file image's
 * digest, in the window history.
 */
#include "FirmwareMenu.h"

#include "ParameterForm.h"
#include "WindowHistory.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareTransfer.h"
#include "firmware/frmSlider.h"
#include "frmTerminal.h"

void mnuSendFirmware_Click(frmTerminal& w) {
    TerminalView view(w);
    // The transfer hands back its filter and file name, which go into the dialog state; the digest
    // below is taken from that file name.
    FirmwareWindow window{[&w](const QString& filter, const QString& fileName) {
                              w.dlgCommonDialog.filter = filter;
                              w.dlgCommonDialog.fileName = fileName;
                          },
                          [&w] { return AskStartPercentage(&w); },
                          {}};
    window.wait = &w.unitWait;
    const UnitParameters p = FormParameters(w);
    const CommandOutcome outcome = SendFirmware(p, view, window);
    KeepWindowEvent(p, QStringLiteral("firmware"), outcome, view, [&w](HistoryEvent& e) {
        e.imageDigest = ImageFileDigest(w.dlgCommonDialog.fileName);
    });
}
