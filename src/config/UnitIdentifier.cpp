/*
 * Turns the parameter set's identifier field into the 16-bit address a command's frames use, and
 * gives the identity the unit takes once a pending new identifier applies.
 */
#include "UnitIdentifier.h"

#include "connection/ConnectionSettings.h"
#include "link/Numbers.h"
#include "unit/UnitParameters.h"

std::int16_t SetUnitIdFromField(const UnitParameters& p) {
    return static_cast<std::int16_t>(ToInt16(LeadingNumber(p.id)));
}

std::int16_t SetUnitIdFromField(const UnitParameters& p, const ConnectionSettings& settings) {
    const std::int16_t id = SetUnitIdFromField(p);
    // Over the serial port an empty or non-positive identifier, such as "" giving 0, is sent as 1;
    // other transports keep the value.
    return id < 1 && settings.transport == TransportKind::Serial ? std::int16_t(1) : id;
}

std::optional<UnitParameters> PendingIdentity(const UnitParameters& p) {
    bool pending = false;
    const int newId = p.newId.trimmed().toInt(&pending);
    // NewId must parse as a whole number, differ from the current id and lie in 0..32767. For
    // example, NewId "12" with id "12" gives none.
    if (!pending || newId == p.id.trimmed().toInt() || newId < 0 || newId > 32767)
        return std::nullopt;
    UnitParameters renamed = p;
    renamed.id = QString::number(newId);
    return renamed;
}
