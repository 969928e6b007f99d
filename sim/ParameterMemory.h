#pragma once

#include "UnitState.h"

#include <QByteArray>

namespace sim {

// Firmware that reads memory parts (command 63 with a part number) hands out
// its parameter memory in blocks of this many bytes.
inline constexpr int kMemoryPartSize = 80;

// Part 0 to 3 of the parameter memory, laid out from the unit's parameters by
// the layout its firmware uses (map 20b0 for 2.3.0 builds 0 to 3, the legacy
// layout below that). Bytes no parameter occupies read as erased (FF).
QByteArray layOutMemoryPart(const UnitState& state, int part);

} // namespace sim
