// Reads arbitrary bytes as the firmware version reply: the version numbers,
// the operator's message and the caption.  A reply too short for a version
// byte is the one failure it may raise.
#include "FuzzSupport.h"
#include "config/FirmwareVersion.h"
#include "link/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    const QByteArray reply = fuzz::Bytes(data, size);
    try {
        const FirmwareVersion version = FirmwareVersion::FromReply(reply);
        FirmwareCaption(version);
        VersionBand::PerParameterRead(version.number());
    } catch (const Failure&) {
    }
    try {
        FirmwareVersionMessage(reply);
    } catch (const Failure&) {
    }
    return 0;
}
