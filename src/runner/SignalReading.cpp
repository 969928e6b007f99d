/*
 * Turns a unit's signal reply into a reading for the caption and the bar, from either one byte at
 * index 7 or eight bytes of text holding a "+CSQ: " value. Both layouts scale the value against
 * 31. A reply shorter than its layout, by the reported message length or by the frame's real size,
 * returns the default Short reading.
 */
#include "SignalReading.h"

#include "link/Numbers.h"
#include "platform/Text.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr int kValueAt = 7; // the first byte after the acknowledged code
constexpr int kByteLayoutFrame = 10;
constexpr int kTextLayoutFrame = 14;
constexpr int kTextLength = 8;
constexpr int kScaleTop = 31;    // the radio module's strongest signal
constexpr int kUnknownFrom = 32; // 99 means "not known"
const QString kSignalPrefix = QStringLiteral("+CSQ: ");

// A number as the label shows it: shortest form, no thousands separators.
QString NumberText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace

SignalReading SignalFromByte(const QByteArray& frame, int bytesMsg) {
    SignalReading reading;
    // Both the reported message length and the frame's actual size must reach the value byte.
    if (bytesMsg < kByteLayoutFrame || frame.size() <= kValueAt)
        return reading;
    reading.value = static_cast<std::uint8_t>(frame.at(kValueAt));
    if (reading.value >= kUnknownFrom) {
        reading.kind = SignalReading::Kind::OutOfScale;
        return reading;
    }
    reading.kind = SignalReading::Kind::Level;
    // E.g. value 20 gives floor(2000 / 31) = 64.
    reading.bar = std::floor(reading.value * 100 / kScaleTop);
    reading.label = QStringLiteral("Sinal: ") + NumberText(reading.value) +
                    QStringLiteral("dB - ") + NumberText(reading.bar) + QStringLiteral(" %");
    return reading;
}

SignalReading SignalFromText(const QByteArray& frame, int bytesMsg) {
    SignalReading reading;
    if (bytesMsg < kTextLayoutFrame || frame.size() < kValueAt + kTextLength)
        return reading;
    const QString text = FromCp1252(frame.mid(kValueAt, kTextLength));
    // The position counts from 1, and 0 when the prefix is absent.
    const qsizetype p = text.indexOf(kSignalPrefix, 0, Qt::CaseInsensitive) + 1;
    reading.kind = SignalReading::Kind::Level;
    // p counts from 1, so p + 6 - 1 is the index just after the prefix; e.g. "+CSQ: 18" gives p 1
    // and reads from index 6, "18". Without the prefix, p is 0 and the read starts at index 5.
    reading.value = LeadingNumber(text.mid(p + kSignalPrefix.size() - 1, 3));
    // Not floored here: 18 gives 58.06…, shown as the label's number.
    reading.bar = reading.value * 100 / kScaleTop;
    reading.label = QStringLiteral("Sinal: ") + NumberText(reading.value) + QStringLiteral(" - ") +
                    NumberText(reading.bar) + QStringLiteral(" %");
    return reading;
}
