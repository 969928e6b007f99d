#include "UnitState.h"

#include <QStringList>

#include <algorithm>

namespace sim {

QByteArray UnitState::parameter(quint8 number) const {
    constexpr quint8 kIdentifier = 58;
    if (number == kIdentifier && !parameters.contains(kIdentifier))
        return QByteArray(1, char(identifier & 0xFF)) + char(identifier >> 8);
    return parameters.value(number);
}

bool setFirmwareFromText(UnitState& state, const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4 && parts.size() != 5)
        return false;
    QList<quint8> bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return false;
        bytes.append(quint8(value));
    }
    std::copy_n(bytes.cbegin(), 4, state.firmware.begin());
    state.pic = parts.size() == 5 ? std::optional<quint8>(bytes.last()) : std::nullopt;
    return true;
}

} // namespace sim
