#pragma once
#include <QByteArray>

// Addressed lines of sixteen bytes counting up from first, then the end line
// at the last byte and the checksum line.
inline QByteArray CountingImage(int lines, const QByteArray& checksum, int first = 0) {
    QByteArray image;
    for (int line = 0; line < lines; ++line) {
        image += QByteArray("000800");
        for (int i = 0; i < 16; ++i)
            image += ' ' + QByteArray::number((first + line * 16 + i) % 256, 16)
                               .rightJustified(2, '0')
                               .toUpper();
        image += "\r\n";
    }
    const int end = 0x800 + lines * 16 - 1;
    return image + ":A" + QByteArray::number(end, 16).toUpper() + "\r\n:C" + checksum + "\r\n";
}

// Four lines ending at 083F, checksum 1234: one full block at 0800 and one of
// sixteen at 0830.
inline QByteArray SmallFirmwareImage() {
    return CountingImage(4, "1234");
}

// Twelve lines ending at 08BF: four full blocks, at 0800, 0830, 0860 and 0890.
inline QByteArray FourBlockImage(const QByteArray& checksum, int first = 0) {
    return CountingImage(12, checksum, first);
}
