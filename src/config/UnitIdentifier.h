#pragma once
#include <cstdint>

class frmTerminal;

// The identifier every frame of the main window's commands is addressed to.
// Each command sets it from "Id NORVA:" (txtId) before it builds its frames.
std::int16_t CurrentUnitId();
// The whole-number conversion of the field's leading number (empty gives 0);
// Failure when it lies outside the 16-bit range.  With serialSubstitution a
// value below 1 becomes 1 while the connection uses the serial port.
std::int16_t SetUnitIdFromField(const frmTerminal& w, bool serialSubstitution = false);
