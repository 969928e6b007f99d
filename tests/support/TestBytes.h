#pragma once
#include <QByteArray>

#include <initializer_list>

// A byte array written as its byte values: Bytes({0x7E, 1, 0}).
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}
