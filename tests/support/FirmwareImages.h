#pragma once
#include <QByteArray>

// Four addressed lines of sixteen bytes counting up from 0, ending at 083F,
// checksum 1234: one full block at 0800 and one of sixteen at 0830.
inline QByteArray SmallFirmwareImage() {
    QByteArray image;
    for (int line = 0; line < 4; ++line) {
        image += QByteArray("000800");
        for (int i = 0; i < 16; ++i)
            image += ' ' + QByteArray::number(line * 16 + i, 16).rightJustified(2, '0').toUpper();
        image += "\r\n";
    }
    return image + ":A083F\r\n:C1234\r\n";
}
