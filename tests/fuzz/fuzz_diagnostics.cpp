// Decodes arbitrary bytes as the diagnostics replies: the status report, the
// active SIM card, the radio module's identification and the I/O window's
// frame.  A short reply leaves things out; none may be read past its end.
#include "FuzzSupport.h"
#include "operations/StatusReport.h"
#include "operations/frmIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    const QByteArray reply = fuzz::Bytes(data, size);
    StatusReportText(reply);
    StatusReplyComplete(reply);
    ActiveSimCard(reply);
    ModuleInfoText(reply);
    ReadIoFrame(reply);
    return 0;
}
