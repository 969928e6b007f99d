#include "UnitIdentifier.h"

#include "app/frmTerminal.h"
#include "connection/ConnectionSettings.h"
#include "link/Numbers.h"

#include <QLineEdit>

namespace {
std::int16_t g_unitId = 0;
}

std::int16_t CurrentUnitId() {
    return g_unitId;
}

std::int16_t SetUnitIdFromField(const frmTerminal& w) {
    g_unitId = static_cast<std::int16_t>(ToInt16(LeadingNumber(w.txtId->text())));
    return g_unitId;
}

std::int16_t SetUnitIdFromField(const frmTerminal& w, const ConnectionSettings& settings) {
    if (SetUnitIdFromField(w) < 1 && settings.transport == TransportKind::Serial)
        g_unitId = 1;
    return g_unitId;
}
