#include "CommandHandlers.h"

#include "ParameterMemory.h"

#include <initializer_list>
#include <map>
#include <utility>

namespace sim {

namespace {

using Handler = std::optional<Reply> (*)(UnitState&, quint8 code, const QByteArray& payload);

QByteArray bytesOf(std::initializer_list<quint8> values) {
    QByteArray out;
    for (const quint8 v : values)
        out.append(char(v));
    return out;
}

Reply ack(quint8 code, const QByteArray& data = {}) {
    return Reply{kAckCode, char(code) + data};
}

quint8 byteAt(const QByteArray& bytes, qsizetype index) {
    return index < bytes.size() ? quint8(bytes.at(index)) : 0;
}

quint16 littleEndian(const QByteArray& bytes, qsizetype index) {
    return quint16(byteAt(bytes, index) | byteAt(bytes, index + 1) << 8);
}

std::optional<Reply> plainAck(UnitState&, quint8 code, const QByteArray&) {
    return ack(code);
}

std::optional<Reply> storeParameter(UnitState& state, quint8 code, const QByteArray& payload) {
    state.parameters[code] = payload;
    return ack(code);
}

// Kept until the next reset, so a write that goes on addressing the old
// identifier is still answered.
std::optional<Reply> newIdentifier(UnitState& state, quint8 code, const QByteArray& payload) {
    storeParameter(state, code, payload);
    state.newIdentifier = littleEndian(payload, 0);
    return ack(code);
}

// Where the loader looks at a reset for the flag that makes it take up the
// image written into memory.
constexpr qsizetype kNewFirmwareFlagCell = 0x03FE;
constexpr char kTakeUpNewFirmware = 2;

// The loader takes up the new image once: the flag is cleared.
void takeUpNewFirmware(UnitState& state) {
    QByteArray& memory = state.firmwareMemory;
    if (memory.size() <= kNewFirmwareFlagCell ||
        memory.at(kNewFirmwareFlagCell) != kTakeUpNewFirmware)
        return;
    memory[kNewFirmwareFlagCell] = char(0xFF);
    if (state.nextFirmware) {
        state.firmware = *state.nextFirmware;
    } else {
        ++state.firmware[3];
    }
}

// The acknowledgment leaves from the identifier the request was addressed to;
// the unit restarts logged out.
std::optional<Reply> reset(UnitState& state, quint8 code, const QByteArray&) {
    if (state.newIdentifier)
        state.identifier = *std::exchange(state.newIdentifier, std::nullopt);
    takeUpNewFirmware(state);
    state.loggedIn = false;
    return ack(code);
}

// Address (2 bytes, low first), count (2 bytes, low first), data.
std::optional<Reply> memoryWrite(UnitState& state, quint8 code, const QByteArray& payload) {
    const qsizetype address = littleEndian(payload, 0);
    const QByteArray data = payload.mid(4, littleEndian(payload, 2));
    if (state.firmwareMemory.size() < address + data.size())
        state.firmwareMemory.resize(address + data.size(), char(0xFF));
    state.firmwareMemory.replace(address, data.size(), data);
    return ack(code);
}

std::optional<Reply> firmwareVersion(UnitState& state, quint8 code, const QByteArray&) {
    QByteArray data;
    for (const quint8 v : state.firmware)
        data.append(char(v));
    if (state.pic)
        data.append(char(*state.pic));
    return ack(code, data);
}

std::optional<Reply> debugMode(UnitState& state, quint8 code, const QByteArray& payload) {
    state.debug = byteAt(payload, 0) != 0;
    return ack(code);
}

std::optional<Reply> login(UnitState& state, quint8 code, const QByteArray& payload) {
    QByteArray digits;
    for (const QChar c : state.password)
        digits.append(char(c.digitValue()));
    state.loggedIn = payload == digits;
    if (state.loggedIn)
        return ack(code);
    if (state.answerWrongLogin)
        return Reply{kAckCode, bytesOf({0})};
    return std::nullopt;
}

std::optional<Reply> logout(UnitState& state, quint8 code, const QByteArray&) {
    state.loggedIn = false;
    return ack(code);
}

std::optional<Reply> runStop(UnitState& state, quint8 code, const QByteArray& payload) {
    state.running = byteAt(payload, 0) != 0;
    return ack(code);
}

// The radio module answers "AT+CSQ" with its signal line, anything else with
// its identification.
std::optional<Reply> radioText(UnitState& state, quint8 code, const QByteArray& payload) {
    if (payload.startsWith("AT+CSQ"))
        return ack(
            code,
            QStringLiteral("+CSQ: %1,0\r\n").arg(state.signal, 2, 10, QLatin1Char('0')).toLatin1());
    return ack(code, state.moduleInfo.toLatin1());
}

// Firmware that reads parameter by parameter; older firmware sends memory parts.
bool readsPerParameter(int v) {
    return v >= 23004 || (v >= 22530 && v < 22600);
}

// A parameter as the unit reads it back: texts get their length in front,
// ports (written high byte first) come low byte first; the rest as written.
QByteArray readBackValue(quint8 number, const QByteArray& stored) {
    static const QList<quint8> texts{18, 46, 47, 48, 66, 67, 72, 73, 80};
    static const QList<quint8> ports{50, 62};
    if (texts.contains(number)) {
        const QByteArray text = UnitState::textOf(stored);
        return char(text.size()) + text;
    }
    if (ports.contains(number))
        return bytesOf({byteAt(stored, 1), byteAt(stored, 0)});
    return stored;
}

QByteArray memoryPart(const UnitState& state, quint8 part) {
    if (part >= state.memoryParts.size())
        return {};
    const QByteArray& set = state.memoryParts[part];
    return set.isEmpty() ? layOutMemoryPart(state, part) : set;
}

std::optional<Reply> readParameter(UnitState& state, quint8 code, const QByteArray& payload) {
    const quint8 number = byteAt(payload, 0);
    const int v = state.firmwareNumber();
    if (!readsPerParameter(v))
        return ack(code, memoryPart(state, number));
    QByteArray data = readBackValue(number, state.parameter(number));
    if (v >= 23100)
        data.append(char(number)); // newer firmware names the parameter it answers
    return ack(code, data);
}

// 63: status report; 33: counter reset (the four 16-bit counters at offset 16).
std::optional<Reply> statusReport(UnitState& state, quint8 code, const QByteArray& payload) {
    constexpr qsizetype kCountersAt = 16 - 2, kCountersSize = 8;
    if (byteAt(payload, 0) == 33) {
        state.status.replace(kCountersAt, kCountersSize, QByteArray(kCountersSize, '\0'));
        return ack(code);
    }
    return ack(code, bytesOf({0}) + state.status);
}

std::optional<Reply> readIo(UnitState& state, quint8 code, const QByteArray&) {
    return ack(code, bytesOf({state.inputMask, state.outputMask}));
}

// Payload 1, output mask, 0.
std::optional<Reply> setOutputs(UnitState& state, quint8 code, const QByteArray& payload) {
    state.outputMask = byteAt(payload, 1);
    return ack(code);
}

// The answer names the card in use when asked; the switch follows it.
std::optional<Reply> switchSim(UnitState& state, quint8 code, const QByteArray&) {
    const Reply reply = ack(code, bytesOf({state.activeSim}));
    state.activeSim = state.activeSim == 1 ? 2 : 1;
    return reply;
}

std::optional<Reply> readSim(UnitState& state, quint8 code, const QByteArray&) {
    return ack(code, bytesOf({state.activeSim}));
}

std::optional<Reply> signalLevel(UnitState& state, quint8 code, const QByteArray&) {
    return ack(code, bytesOf({state.signal}));
}

// The converter value, high byte first, in place of the acknowledged code.
std::optional<Reply> analogInput(UnitState& state, quint8, const QByteArray&) {
    return Reply{kAckCode, bytesOf({quint8(state.analogValue >> 8), quint8(state.analogValue)})};
}

const std::map<quint8, Handler>& handlers() {
    static const std::map<quint8, Handler> table{
        {3, memoryWrite},     {9, firmwareVersion}, {10, debugMode},      {11, reset},
        {12, login},          {13, logout},         {15, radioText},      {17, runStop},
        {18, storeParameter}, {20, plainAck},       {46, storeParameter}, {47, storeParameter},
        {48, storeParameter}, {49, storeParameter}, {50, storeParameter}, {51, storeParameter},
        {54, storeParameter}, {57, storeParameter}, {58, newIdentifier},  {59, memoryWrite},
        {61, storeParameter}, {62, storeParameter}, {63, readParameter},  {64, plainAck},
        {65, statusReport},   {66, storeParameter}, {67, storeParameter}, {68, readIo},
        {69, setOutputs},     {70, storeParameter}, {72, storeParameter}, {73, storeParameter},
        {80, storeParameter}, {81, switchSim},      {82, readSim},        {83, signalLevel},
        {89, storeParameter}, {92, analogInput},
    };
    return table;
}

} // namespace

std::optional<Reply> handleCommand(UnitState& state, quint8 code, const QByteArray& payload) {
    const auto it = handlers().find(code);
    if (it == handlers().end())
        return std::nullopt;
    return it->second(state, code, payload);
}

} // namespace sim
