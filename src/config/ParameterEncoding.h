#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Payload layouts of the parameter writes, from the texts and states of the
// fields.  Each throws Failure when a value cannot be converted, so that the
// write ends before anything is sent.

// Each character as one Windows-1252 byte; no length, terminator or padding.
QByteArray TextBytes(const QString& text);
// The same for a text the unit needs: Failure when it is empty.
QByteArray RequiredTextBytes(const QString& text);
// The second server's host name: one byte 0 when it is empty.
QByteArray SecondHostNameBytes(const QString& text);

// The new identifier, low byte first.  The text must be a whole number 0 to
// 32767, the identifiers the tool can address: any other would leave the unit
// where no command reaches it again.
QByteArray NewIdentifierBytes(const QString& text);

// The four part texts of a dotted address, cut where the address check cuts
// them: each part ends at the first dot after its first character, the fourth
// at its dot or at the end.  Failure when one of the first three dots is missing.
QStringList AddressParts(const QString& text);
// The four parts, each a whole number 0 to 255 in its own right.
QByteArray AddressBytes(const QString& text);

// The leading number rounded to 0 … 65535, high byte first.
QByteArray PortBytes(const QString& text);
// The leading number as a byte, then 0.
QByteArray AuthenticationTimeBytes(const QString& text);

// The unit's serial port: speed code, parity code, delay.
int SpeedCode(int speedIndex);
int ParityCode(int parityIndex, bool twoStopBits);
// 255 for anything above 255; Failure for a negative delay.
int DelayByte(const QString& text);
QByteArray SerialPortBytes(int speedIndex, int parityIndex, bool twoStopBits, const QString& delay);

// Switch, on time, total time.
QByteArray DutyCycleBytes(bool enabled, const QString& onTime, const QString& totalTime);

// The phone list lives in the unit's parameter memory: one slot of 20 bytes
// per phone, a count byte and at most 19 characters.
constexpr int kPhone1Address = 120;
constexpr int kPhone2Address = 140;
constexpr int kPhoneSlotLength = 20;
// Memory block write of one phone: address, count (both low byte first), then
// the character count and the characters.  Failure for a number that would
// run past its slot into the next one.
QByteArray PhoneEntryBytes(int address, const QString& number);
