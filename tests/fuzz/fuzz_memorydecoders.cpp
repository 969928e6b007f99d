// Decodes arbitrary bytes as the unit's read replies into a parameter set:
// the memory parts of the legacy layout (per firmware band) and of map 20b0,
// and the per-parameter replies.  The first input byte picks the decoder and
// the band; the rest is the reply.  No reply may make a decoder read outside it.
#include "FuzzSupport.h"
#include "config/MemoryDecoders.h"
#include "config/ReadParameters.h"
#include "link/Failure.h"
#include "link/Frame.h"
#include "runner/CommandView.h"
#include "unit/UnitParameters.h"

#include <array>

namespace {

// Firmware version numbers where the legacy layout changes.
constexpr std::array kVersions = {0, 22704, 22801, 22802, 22900, 22907, 22920, 22999};

// The captions and the progress go nowhere.
class SilentView : public CommandView {
public:
    void showProgress(int, const QString&) override {}
    QString statusText() const override { return {}; }
    void endCommand() override {}
    void focusField(ParameterField) override {}
    void showFirmwareCaption(const QString&) override {}
    void showSignalCaption(const QString&) override {}
};

LegacyBands bandsFor(int v) {
    return LegacyBands{v, v >= 22802, v >= 22900, v >= 22920};
}

void perParameter(const QByteArray& reply, int selector) {
    try {
        GetReplyText(reply, 1 + selector % 41);
    } catch (const Failure&) {
    }
    const QList<QByteArray> replies{reply, reply.left(selector % 16), QByteArray(1, '\0'), reply};
    const QList<QByteArray> asked{MontaComando(1, 63, 1, Vetor(std::uint8_t(selector)), false)};
    ReplyFor(selector, asked, replies, true);
    ReplyFor(selector, asked, replies.mid(1), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    fuzz::QuietReports();
    static UnitParameters p;
    SilentView view;
    const int selector = data[0];
    const QByteArray reply = fuzz::Bytes(data + 1, size - 1);
    const QByteArray version = QByteArray::fromHex("7E0100FE0500090203010012347F");
    const LegacyBands bands = bandsFor(kVersions[(selector >> 4) % kVersions.size()]);
    ReadReport report;
    switch (selector % 9) {
    case 0:
        LegacyPart1(p, view, report, reply, bands);
        break;
    case 1:
        LegacyPart2(p, view, report, reply, bands, version);
        break;
    case 2:
        LegacyPart3(p, view, report, reply, bands);
        break;
    case 3:
        LegacyPart4(p, view, report, reply);
        break;
    case 4:
        cmdLer_20b0_Part1(p, view, report, reply);
        break;
    case 5:
        cmdLer_20b0_Part2(p, view, report, reply);
        break;
    case 6:
        cmdLer_20b0_Part3(p, view, report, reply);
        break;
    case 7:
        cmdLer_20b0_Part4(p, view, report, reply);
        break;
    default:
        perParameter(reply, selector);
        break;
    }
    report.show();
    return 0;
}
