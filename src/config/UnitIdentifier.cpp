#include "UnitIdentifier.h"

#include "connection/ConnectionSettings.h"
#include "link/Numbers.h"
#include "unit/UnitParameters.h"

namespace {
std::int16_t g_unitId = 0;
}

std::int16_t CurrentUnitId() {
    return g_unitId;
}

std::int16_t SetUnitIdFromField(const UnitParameters& p) {
    g_unitId = static_cast<std::int16_t>(ToInt16(LeadingNumber(p.id)));
    return g_unitId;
}

std::int16_t SetUnitIdFromField(const UnitParameters& p, const ConnectionSettings& settings) {
    if (SetUnitIdFromField(p) < 1 && settings.transport == TransportKind::Serial)
        g_unitId = 1;
    return g_unitId;
}
