/*
 * Converts between QString and Windows-1252 bytes one character at a time. Byte values below 0x80
 * and from 0xA0 to 0xFF map to the same code unit. For 0x80 to 0x9F, kHighControls gives the code
 * unit at index byte minus 0x80, in both directions.
 */
#include "Text.h"

#include <array>

namespace {
// 0x80..0x9F differ from Latin-1; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}
} // namespace

QByteArray ToCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(encodeOne(c.unicode()));
    return out;
}

QString FromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    // The byte goes through unsigned char so that bytes from 0x80 up do not sign-extend. An
    // undefined byte in 0x80 to 0x9F becomes the code unit with its own value.
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        char16_t c = u;
        if (u >= 0x80 && u <= 0x9F)
            c = kHighControls[u - 0x80] != 0 ? kHighControls[u - 0x80] : u;
        out.append(QChar(c));
    }
    return out;
}
