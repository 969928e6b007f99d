#pragma once
#include <QList>
#include <QString>

#include <functional>

// One serial port the system offers, as the connection dialog lists it.
struct SerialPortEntry {
    QString device;     // the kernel's tty, e.g. /dev/ttyUSB0
    QString stableName; // its name under /dev/serial/by-id/, empty when it has none
    QString description;
    QString manufacturer;
    QString serialNumber;

    // The path to keep for a COM number: the stable name survives a re-plug,
    // the tty may not.
    QString path() const { return stableName.isEmpty() ? device : stableName; }
    bool operator==(const SerialPortEntry&) const = default;
};

// The serial ports present now.  Qt offers no hot-plug signal, so callers ask
// again from a timer.
namespace PortList {

// The ports the system reports, without stable names (QSerialPortInfo by default).
using Source = std::function<QList<SerialPortEntry>()>;

QList<SerialPortEntry> Available();

// Tests put in their own ports and their own stable-name folder; an empty
// source or folder restores the system's.
void SetSource(Source source);
void SetStableNameFolder(const QString& folder);

} // namespace PortList
