// Reads arbitrary bytes as a firmware image: its lines, address column, end
// and checksum markers and data blocks.  A value too wide for 32 bits is the
// one failure the analysis may raise; nothing may read outside a line.
#include "FuzzSupport.h"
#include "firmware/FirmwareImage.h"
#include "link/Failure.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    const QStringList lines = ImageLines(fuzz::Bytes(data, size));
    const bool addressed = HasAddressColumn(lines);
    try {
        MarkerValue(lines, u":C");
        // Bounded so that an end address far away does not gather megabytes.
        const std::int32_t end = MarkerValue(lines, u":A");
        const std::int32_t bounded = std::min<std::int32_t>(end, kImageStart + 0x10000);
        for (const ImageBlock& block : ImageBlocks(lines, addressed, bounded))
            if (block.address < kImageStart || block.data.size() > kBlockBytes)
                std::abort();
    } catch (const Failure&) {
    }
    return 0;
}
