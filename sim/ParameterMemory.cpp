#include "ParameterMemory.h"

#include <vector>

namespace sim {

namespace {

// How a parameter sits in memory.
enum class Form {
    AsWritten, // the bytes the write command carried, `size` of them
    Port,      // written high byte first, kept low byte first
    Text,      // a length byte, then at most size - 1 characters
    Signal,    // not a parameter: the unit's last signal level
};

using Band = bool (*)(const UnitState&);

// Positions count the bytes of the reply frame, as the tool reads them: the
// part's first byte follows the acknowledged command at position 6.
struct Slot {
    int part;
    int position;
    Form form;
    quint8 parameter;
    int size; // 0: to the end of the part
    Band band;
};

constexpr int kFirstPosition = 7;

int v(const UnitState& s) {
    return s.firmwareNumber();
}
bool always(const UnitState&) {
    return true;
}
bool is22704(const UnitState& s) {
    return v(s) == 22704;
}
bool not22704(const UnitState& s) {
    return !is22704(s);
}
// 2.2.9 build 7 on keeps the duty cycle and the user name in part 0.
bool dutyCycleKept(const UnitState& s) {
    return v(s) >= 22907 && v(s) < 23000;
}
bool hostNames(const UnitState& s) {
    return (v(s) >= 22920 && v(s) < 23000) || v(s) >= 23004;
}
bool secondProfile(const UnitState& s) {
    return v(s) >= 22802;
}
bool security(const UnitState& s) {
    return v(s) >= 22900 || (v(s) >= 22500 && s.firmware[2] == 15);
}

const std::vector<Slot>& legacyLayout() {
    static const std::vector<Slot> table{
        {0, 7, Form::AsWritten, 58, 2, always},     {0, 9, Form::AsWritten, 57, 2, always},
        {0, 11, Form::Text, 18, 5, always},         {0, 16, Form::Text, 46, 30, not22704},
        {0, 46, Form::Text, 47, 10, dutyCycleKept}, {0, 56, Form::AsWritten, 89, 3, dutyCycleKept},
        {1, 7, Form::AsWritten, 54, 3, always},     {1, 10, Form::Port, 50, 2, always},
        {1, 12, Form::Port, 62, 2, always},         {1, 14, Form::AsWritten, 49, 4, always},
        {1, 18, Form::AsWritten, 61, 4, always},    {1, 22, Form::Text, 66, 30, hostNames},
        {1, 52, Form::Text, 67, 0, hostNames},      {1, 22, Form::Text, 48, 0, is22704},
        {2, 7, Form::Text, 48, 10, not22704},       {2, 7, Form::Text, 46, 0, is22704},
        {2, 17, Form::AsWritten, 70, 1, security},  {2, 18, Form::Text, 72, 30, secondProfile},
        {2, 48, Form::Text, 73, 10, secondProfile}, {2, 58, Form::Text, 80, 0, secondProfile},
        {3, 7, Form::Text, 47, 0, is22704},
    };
    return table;
}

// 2.3.0 builds 0 to 3. Part 2 keeps the encryption flag at 17 (0 or 1), so
// the second profile follows it at once; part 3 repeats the profile's user
// and password.
const std::vector<Slot>& map20b0Layout() {
    static const std::vector<Slot> table{
        {0, 7, Form::AsWritten, 58, 2, always},  {0, 9, Form::AsWritten, 57, 2, always},
        {0, 11, Form::Text, 18, 5, always},      {0, 16, Form::Text, 46, 30, always},
        {0, 46, Form::Text, 47, 0, always},      {1, 7, Form::AsWritten, 54, 3, always},
        {1, 10, Form::Port, 50, 2, always},      {1, 12, Form::Port, 62, 2, always},
        {1, 14, Form::AsWritten, 49, 4, always}, {1, 18, Form::AsWritten, 61, 4, always},
        {1, 25, Form::Signal, 0, 1, always},     {2, 7, Form::Text, 48, 10, always},
        {2, 17, Form::AsWritten, 70, 1, always}, {2, 18, Form::Text, 72, 30, always},
        {2, 48, Form::Text, 73, 10, always},     {2, 58, Form::Text, 80, 0, always},
        {3, 7, Form::Text, 73, 30, always},      {3, 37, Form::Text, 80, 0, always},
    };
    return table;
}

bool usesMap20b0(const UnitState& s) {
    return v(s) >= 23000 && v(s) < 23004;
}

QByteArray slotBytes(const UnitState& state, const Slot& slot, int size) {
    const QByteArray value = state.parameter(slot.parameter);
    switch (slot.form) {
    case Form::AsWritten:
        return value.left(size).leftJustified(size, '\0');
    case Form::Port:
        return (value.mid(1, 1) + value.left(1)).leftJustified(size, '\0');
    case Form::Text: {
        const QByteArray text = UnitState::textOf(value).left(size - 1);
        return char(text.size()) + text;
    }
    case Form::Signal:
        return QByteArray(1, char(state.signal));
    }
    return {};
}

} // namespace

QByteArray layOutMemoryPart(const UnitState& state, int part) {
    QByteArray memory(kMemoryPartSize, char(0xFF));
    for (const Slot& slot : usesMap20b0(state) ? map20b0Layout() : legacyLayout()) {
        if (slot.part != part || !slot.band(state))
            continue;
        const int offset = slot.position - kFirstPosition;
        const int size = slot.size > 0 ? slot.size : kMemoryPartSize - offset;
        const QByteArray bytes = slotBytes(state, slot, size);
        memory.replace(offset, bytes.size(), bytes); // a short text leaves the rest erased
    }
    return memory;
}

} // namespace sim
