/*
 * Reads unit parameters, falling back to the live identifier for parameter 58, and parses dotted
 * version texts into the firmware fields. A text that fails to parse leaves the state unchanged.
 */
#include "UnitState.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace sim {

QByteArray UnitState::parameter(quint8 number) const {
    constexpr quint8 kIdentifier = 58;
    // Until parameter 58 is written, it reads as the identifier, low byte first: identifier 0x1234
    // gives 34 12.
    if (number == kIdentifier && !parameters.contains(kIdentifier))
        return QByteArray(1, char(identifier & 0xFF)) + char(identifier >> 8);
    return parameters.value(number);
}

namespace {

// Dotted bytes, each 0 to 255, in one of the counts allowed; empty when not.
QList<quint8> dottedBytes(const QString& text, std::initializer_list<qsizetype> counts) {
    const QStringList parts = text.split(QLatin1Char('.'));
    // The part count is checked before any number: "2.3.1" fails for counts {4, 5}. An empty part
    // fails toUInt.
    if (std::find(counts.begin(), counts.end(), parts.size()) == counts.end())
        return {};
    QList<quint8> bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return {};
        bytes.append(quint8(value));
    }
    return bytes;
}

} // namespace

bool setFirmwareFromText(UnitState& state, const QString& text) {
    const QList<quint8> bytes = dottedBytes(text, {4, 5});
    if (bytes.isEmpty())
        return false;
    std::copy_n(bytes.cbegin(), 4, state.firmware.begin());
    // A four-part text clears any earlier pic.
    state.pic = bytes.size() == 5 ? std::optional<quint8>(bytes.last()) : std::nullopt;
    return true;
}

bool setNextFirmwareFromText(UnitState& state, const QString& text) {
    const QList<quint8> bytes = dottedBytes(text, {4});
    if (bytes.isEmpty())
        return false;
    // The parsed version is copied into a fresh array first and assigned only after parsing
    // succeeded.
    std::array<quint8, 4> next{};
    std::copy_n(bytes.cbegin(), 4, next.begin());
    state.nextFirmware = next;
    return true;
}

} // namespace sim
