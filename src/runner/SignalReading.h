#pragma once
#include <QByteArray>
#include <QString>

// What one answer of the unit says about its radio signal.
struct SignalReading {
    enum class Kind {
        Short,      // no frame, or too short for the value: "Erro de comunicação..."
        OutOfScale, // byte layout, value 32 or more: bar and label stay as they were
        Level,      // bar and label get the values below
    };
    Kind kind = Kind::Short;
    double value = 0;
    double bar = 0; // percentage of the bar; the text layout does not round it
    QString label;
};

// Byte layout (command 83): the value is the frame's byte 7; 0 to 31 give
// "Sinal: <v>dB - <bar> %" with the bar cut to a whole number.
SignalReading SignalFromByte(const QByteArray& frame, int bytesMsg);
// Text layout ("AT+CSQ"): frame bytes 7 to 14 as text, the value after
// "+CSQ: " (any case); "Sinal: <v> - <bar> %" with the bar not rounded.
SignalReading SignalFromText(const QByteArray& frame, int bytesMsg);
