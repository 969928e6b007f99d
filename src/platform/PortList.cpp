/*
 * Lists serial ports from QSerialPortInfo or from a source a test sets, then gives each its stable
 * name. Every link in the by-id folder is resolved to its real device and matched on canonical
 * paths. The source and folder are process-wide settings.
 */
#include "PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

namespace {

const QString kStableNameFolder = QStringLiteral("/dev/serial/by-id");

PortList::Source g_source;
QString g_stableNameFolder;

QList<SerialPortEntry> systemPorts() {
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), QString(), info.description(), info.manufacturer(),
                      info.serialNumber()});
    return ports;
}

// Real device → its stable name; the folder holds one link per adapter.
QHash<QString, QString> stableNames() {
    QHash<QString, QString> names;
    const QDir folder(g_stableNameFolder.isEmpty() ? kStableNameFolder : g_stableNameFolder);
    // QDir::System is needed, as the links point at device nodes rather than regular files.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        const QString device = link.canonicalFilePath();
        // Sorted by name, the first link to a device wins; a dangling link resolves to an empty
        // path and is skipped.
        if (!device.isEmpty() && !names.contains(device))
            names.insert(device, link.absoluteFilePath());
    }
    return names;
}

} // namespace

namespace PortList {

QList<SerialPortEntry> Available() {
    QList<SerialPortEntry> ports = g_source ? g_source() : systemPorts();
    const QHash<QString, QString> names = stableNames();
    for (SerialPortEntry& port : ports)
        port.stableName = names.value(QFileInfo(port.device).canonicalFilePath());
    return ports;
}

void SetSource(Source source) {
    g_source = std::move(source);
}

void SetStableNameFolder(const QString& folder) {
    g_stableNameFolder = folder;
}

} // namespace PortList
