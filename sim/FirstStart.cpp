#include "FirstStart.h"

#include <array>

namespace sim {

namespace {

struct FirstStartValue {
    quint8 parameter;
    QByteArray value;
};

QByteArray bytes(std::initializer_list<quint8> values) {
    QByteArray out;
    for (const quint8 v : values)
        out.append(char(v));
    return out;
}

// The identifier (58) is not here: the unit answers to the one it was started with.
const std::array<FirstStartValue, 18>& table() {
    static const std::array<FirstStartValue, 18> values{{
        {18, "6185"},               // SIM PIN
        {46, "apn.exemplo.com.br"}, // SIM 1 access point, no user or password
        {47, ""},
        {48, ""},
        {72, ""}, // no second SIM card
        {73, ""},
        {80, ""},
        {49, bytes({192, 0, 2, 10})},      // server, numeric
        {61, bytes({192, 0, 2, 10})},      // no second server: the first one again
        {66, "telemetria.exemplo.com.br"}, // server, by name
        {67, bytes({0})},                  // no second server name
        {50, bytes({0x13, 0x88})},         // port 5000, high byte first
        {62, bytes({0x13, 0x88})},
        {51, bytes({1})},         // IP enabled
        {57, bytes({1, 0})},      // authentication every minute
        {54, bytes({1, 0, 0})},   // 9600 bit/s, no parity, no delay
        {70, bytes({0})},         // no encryption
        {89, bytes({0, 0, 255})}, // duty cycle off
    }};
    return values;
}

} // namespace

QMap<quint8, QByteArray> firstStartParameters() {
    QMap<quint8, QByteArray> parameters;
    for (const FirstStartValue& v : table())
        parameters.insert(v.parameter, v.value);
    return parameters;
}

} // namespace sim
