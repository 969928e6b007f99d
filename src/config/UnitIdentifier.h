#pragma once
#include "unit/UnitParameters.h"

#include <cstdint>
#include <optional>

struct ConnectionSettings;

// The identifier every frame of a command is addressed to, taken from "Id
// NORVA:" of its parameter set before the command builds its frames; the
// command keeps it.  The whole-number conversion of the field's leading number (empty gives 0);
// Failure when it lies outside the 16-bit range.
std::int16_t SetUnitIdFromField(const UnitParameters& p);
// The same, except that a value below 1 becomes 1 when the command talks
// over the serial port.
std::int16_t SetUnitIdFromField(const UnitParameters& p, const ConnectionSettings& settings);
// The unit as it answers after its next reset, when a new identifier was
// written to it (NewId holds one other than "Id NORVA:", within the range the
// tool addresses); none otherwise.
std::optional<UnitParameters> PendingIdentity(const UnitParameters& p);
