#pragma once
#include <cstdint>

class UnitParameters;
struct ConnectionSettings;

// The identifier every frame of a command is addressed to.  Each command sets
// it from "Id NORVA:" of its parameter set before it builds its frames.
std::int16_t CurrentUnitId();
// The whole-number conversion of the field's leading number (empty gives 0);
// Failure when it lies outside the 16-bit range.
std::int16_t SetUnitIdFromField(const UnitParameters& p);
// The same, except that a value below 1 becomes 1 when the command talks
// over the serial port.
std::int16_t SetUnitIdFromField(const UnitParameters& p, const ConnectionSettings& settings);
