#pragma once

#include "SimFrame.h"
#include "UnitState.h"

#include <optional>

namespace sim {

struct Reply {
    quint8 code = kAckCode;
    QByteArray payload;
};

// Runs one command against the unit state. nullopt: the unit stays silent
// (a command it does not know, or a refused login).
std::optional<Reply> handleCommand(UnitState& state, quint8 code, const QByteArray& payload);

} // namespace sim
