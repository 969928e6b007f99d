/*
 * Converts the texts held for stored parameters into values and checks them, through WholeNumber
 * and the serial port's own validators. The speed and stop-bit entries pair a reader and a writer
 * lambda that move a value between StoredParameters and its text. Each converter and writer throws
 * Failure on a text it cannot take; the stored value is assigned only after its check passes.
 */
#include "ParameterFields.h"

#include "link/Failure.h"
#include "link/Numbers.h"
#include "platform/SerialPort.h"

int IntegerOf(const QString& text) {
    // The signed 16-bit range; a text outside it or not a whole number throws.
    return WholeNumber(text, -32768, 32767);
}

int IntegerOfLeadingNumber(const QString& text) {
    return ToInt16(LeadingNumber(text));
}

bool TruthValue(const QString& text) {
    // "True" or "False" in any case after trimming; otherwise any number, nonzero being true, so "
    // 2 " is true and "0.0" false; other text is a type mismatch.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    if (!isNumber)
        throw Failure::typeMismatch();
    return number != 0;
}

QString CheckStateText(bool checked) {
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}

bool CheckStateOf(int state) {
    if (state != 0 && state != 1)
        throw Failure::invalidProperty();
    return state == 1;
}

void TakeLineSettings(StoredConnection& c, const QString& text) {
    c.lineSettings = SerialPort::CheckedSettings(text);
}

void TakeCommPort(StoredConnection& c, const QString& text) {
    const int number = IntegerOf(text);
    // Checked before assigning, so a refused port leaves the stored one unchanged.
    SerialPort::CheckCommPort(number);
    c.commPort = number;
}

void TakeHandshaking(StoredConnection& c, const QString& text) {
    const int mode = IntegerOf(text);
    SerialPort::CheckHandshaking(mode);
    c.handshaking = mode;
}

FieldBinding SpeedEntry() {
    return {[](const StoredParameters& s) {
                const int speed = s.unit.speed;
                // A speed with no entry, such as -1 for none, shows as empty text.
                return speed >= 0 && speed < SpeedEntries().size() ? SpeedEntries().at(speed)
                                                                   : QString();
            },
            [](StoredParameters& s, const QString& v) {
                if (v.isEmpty()) {
                    // Empty text means no speed selected, which rule R10 then refuses at write
                    // time.
                    s.unit.speed = -1;
                    return;
                }
                const qsizetype index = SpeedEntries().indexOf(v);
                if (index < 0)
                    throw Failure::invalidProperty();
                s.unit.speed = static_cast<int>(index);
            }};
}

FieldBinding StopBitEntry() {
    return {[](const StoredParameters& s) { return CheckStateText(s.unit.stopBit()); },
            [](StoredParameters& s, const QString& v) {
                // The text's leading number becomes an integer that must be 0 or 1; any other
                // value throws invalid property.
                s.unit.setStopBit(CheckStateOf(IntegerOfLeadingNumber(v)));
            }};
}
