#pragma once
#include "sim/UnitState.h"
#include "support/TestBytes.h"

// What a configured unit holds, as the writes leave it: values no first-start
// set holds, so a field the read fills shows the unit's value, not a default.
inline void StoreParameterSet(sim::UnitState& unit) {
    unit.parameters = {
        {58, Bytes({1, 0})},
        {57, Bytes({15, 0})},
        {18, "1234"},
        {46, "gprs.net"},
        {47, "user"},
        {54, Bytes({1, 2, 5})},
        {50, Bytes({0x1F, 0x90})},
        {62, Bytes({0x00, 0x50})},
        {49, Bytes({10, 0, 0, 1})},
        {61, Bytes({10, 0, 0, 2})},
        {89, Bytes({1, 10, 60})},
        {66, "host.example.com"},
        {67, "backup.example.com"},
        {48, "segredo"},
        {70, Bytes({1})},
        {72, "apn2.net"},
        {73, "user2"},
        {80, "pw2"},
    };
}
