/*
 * Builds the byte payloads of parameter writes from field texts, using the numeric conversions for
 * parsing and range checks and a small helper that packs ints as single bytes. Byte order differs
 * by value: identifiers, phone addresses and counts go low byte first, the port high byte first.
 * Each builder returns its whole payload or throws Failure.
 */
#include "ParameterEncoding.h"

#include "link/Failure.h"
#include "link/Frame.h"
#include "link/Numbers.h"
#include "platform/Text.h"

namespace {

// The char cast keeps only a value's low 8 bits.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray lowFirst(int value) {
    return bytesOf({LoByte(value), HiByte(value)});
}

// 19, since the first byte of each 20-byte slot is the count.
constexpr int kMaxPhoneLength = kPhoneSlotLength - 1;

} // namespace

QByteArray TextBytes(const QString& text) {
    return ToCp1252(text);
}

QByteArray RequiredTextBytes(const QString& text) {
    if (text.isEmpty())
        throw Failure::invalidCall();
    return TextBytes(text);
}

QByteArray SecondHostNameBytes(const QString& text) {
    // A single 0 byte rather than no bytes: empty gives 00, "srv" gives its three characters.
    return text.isEmpty() ? bytesOf({0}) : TextBytes(text);
}

QByteArray NewIdentifierBytes(const QString& text) {
    return lowFirst(WholeNumber(text, 0, 32767));
}

QStringList AddressParts(const QString& text) {
    // Positions count from 1, as in the address check.
    const qsizetype length = text.size();
    QStringList parts;
    qsizetype dot = 0;
    for (int part = 1; part <= 4; ++part) {
        const qsizetype start = dot + 1;
        // indexOf counts from 0, so searching from the 1-based start skips the part's own first
        // character; found + 1 is the dot's 1-based position.
        const qsizetype found = start < length ? text.indexOf(QLatin1Char('.'), start) : -1;
        if (found < 0 && part < 4)
            throw Failure::subscript();
        const qsizetype end = found < 0 ? length + 1 : found + 1;
        parts << text.mid(start - 1, end - start);
        dot = end;
    }
    return parts;
}

QByteArray AddressBytes(const QString& text) {
    QByteArray out;
    for (const QString& part : AddressParts(text))
        out.append(static_cast<char>(WholeNumber(part, 0, 255)));
    return out;
}

QByteArray PortBytes(const QString& text) {
    // A leading number above 65535 throws; 8080 is sent as 1F 90.
    const int port = WholeNumber(LeadingNumber(text), 0, 65535);
    return bytesOf({HiByte(port), LoByte(port)});
}

QByteArray AuthenticationTimeBytes(const QString& text) {
    return bytesOf({ToByte(LeadingNumber(text)), 0});
}

int SpeedCode(int speedIndex) {
    // Indexes 3 and up map to codes 0 upward and indexes 0 to 2 to codes 6 to 8, e.g. index 3
    // gives 0 and index 0 gives 6.
    return speedIndex >= 3 ? speedIndex - 3 : speedIndex + 6;
}

int ParityCode(int parityIndex, bool twoStopBits) {
    return twoStopBits ? 3 : parityIndex;
}

int DelayByte(const QString& text) {
    const double delay = LeadingNumber(text);
    return delay > 255 ? 255 : ToByte(delay);
}

QByteArray SerialPortBytes(int speedIndex, int parityIndex, bool twoStopBits,
                           const QString& delay) {
    return bytesOf({SpeedCode(speedIndex), ParityCode(parityIndex, twoStopBits), DelayByte(delay)});
}

QByteArray DutyCycleBytes(bool enabled, const QString& onTime, const QString& totalTime) {
    return bytesOf(
        {enabled ? 1 : 0, ToByte(LeadingNumber(onTime)), ToByte(LeadingNumber(totalTime))});
}

QByteArray PhoneEntryBytes(int address, const QString& number) {
    const auto n = static_cast<int>(number.size());
    if (n > kMaxPhoneLength) {
        // The slot number from the address: 120 gives phone 1, 140 gives phone 2.
        const int phone = (address - kPhone1Address) / kPhoneSlotLength + 1;
        throw Failure(FailureNumber::Overflow,
                      QStringLiteral("Telefone %1 com mais de %2 caracteres")
                          .arg(phone)
                          .arg(kMaxPhoneLength));
    }
    // Address 120 with "1234" gives 78 00, 05 00, 04 and the four characters; the count n + 1
    // covers the length byte too.
    return lowFirst(address) + lowFirst(n + 1) + bytesOf({n}) + TextBytes(number);
}
