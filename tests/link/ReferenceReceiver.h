#pragma once
// The frame receiver as it was before it was made linear: it walks every
// candidate's declared length and removes each escape by shifting the whole
// rest of the buffer.  Kept only as the reference the receiver is compared
// with; it checks the CRC with the same function as the real one.
#include "link/Frame.h"

#include <QByteArray>

#include <algorithm>

namespace reference {

inline int heldBytes(const QByteArray& buffer, int count) {
    return std::max(0, std::min<int>(count, buffer.size()));
}

inline void tiraBytes(QByteArray& buffer, int& count, int start, int n) {
    if (start < 0 || n < 0 || start + n > heldBytes(buffer, count))
        return;
    for (int i = start + n; i < count; ++i)
        buffer[i - n] = buffer[i];
    count -= n;
    if (count > 0)
        buffer.resize(count);
}

inline int ContaCharEsc(const QByteArray& buffer, int count, int start, int finish) {
    const int last = heldBytes(buffer, count) - 1;
    int found = 0;
    for (int i = std::max(start, 0); i <= finish && i <= last; ++i) {
        if (static_cast<std::uint8_t>(buffer[i]) == kFrameEscape) {
            ++found;
            ++finish;
        }
    }
    return found;
}

inline void TiraCharEsc(QByteArray& buffer, int& count, int start, int finish) {
    for (int i = std::max(start, 0); i < finish; ++i) {
        if (i + 1 >= heldBytes(buffer, count))
            return;
        if (static_cast<std::uint8_t>(buffer[i]) == kFrameEscape) {
            buffer[i + 1] = static_cast<char>(buffer[i + 1] ^ 0x20);
            reference::tiraBytes(buffer, count, i, 1);
            --finish;
        }
    }
}

inline bool crcMatches(const QByteArray& buffer, int j, int payloadLength) {
    const int last = std::min({j + payloadLength + 7, 199, static_cast<int>(buffer.size()) - 1});
    return Crc16(buffer.mid(j + 1, std::max(0, last - j))) == 0;
}

inline void ValidaPacote(QByteArray& buffer, int& count, int& bytesMsg, QByteArray& btNextMsg) {
    bytesMsg = -1;
    if (count < 8)
        return;
    const int scanEnd = count;
    for (int j = 0; j < scanEnd; ++j) {
        const int held = heldBytes(buffer, count);
        if (j >= held)
            return;
        if (static_cast<std::uint8_t>(buffer[j]) != kFrameStart)
            continue;
        if (j == held - 1)
            return;
        // Each escaped byte among the identifier, code and length moves the length on.
        int at = j + 1;
        int header[5] = {};
        bool whole = true;
        for (int& value : header) {
            whole = whole && at < held;
            if (!whole)
                break;
            value = static_cast<std::uint8_t>(buffer[at++]);
            if (value == kFrameEscape) {
                whole = at < held;
                if (whole)
                    value = static_cast<std::uint8_t>(buffer[at++]) ^ 0x20;
            }
        }
        if (!whole)
            continue;
        const int b = WordFromBytes(std::uint8_t(header[4]), std::uint8_t(header[3]));
        const int c = reference::ContaCharEsc(buffer, count, j, j + b + 8);
        int L = b + c + 9;
        if (j + L > count || static_cast<std::uint8_t>(buffer[j + L - 1]) != kFrameEnd)
            continue;
        const bool zeroCrc = buffer[j + L - 2] == 0 && buffer[j + L - 3] == 0;
        if (c > 0) {
            reference::TiraCharEsc(buffer, count, j, j + L - 1);
            L -= c;
        }
        if (!zeroCrc && !crcMatches(buffer, j, b))
            continue;
        btNextMsg = buffer.mid(j, L);
        reference::tiraBytes(buffer, count, j, L);
        bytesMsg = L;
        return;
    }
}

} // namespace reference
