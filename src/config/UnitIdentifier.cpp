#include "UnitIdentifier.h"

#include "app/frmTerminal.h"
#include "connection/frmProperties.h"
#include "link/Numbers.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
std::int16_t g_unitId = 0;
}

std::int16_t CurrentUnitId() {
    return g_unitId;
}

std::int16_t SetUnitIdFromField(const frmTerminal& w, bool serialSubstitution) {
    g_unitId = static_cast<std::int16_t>(ToInt16(LeadingNumber(w.txtId->text())));
    if (serialSubstitution && g_unitId < 1 && Properties().ckEnableSerial->isChecked())
        g_unitId = 1;
    return g_unitId;
}
