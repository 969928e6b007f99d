/*
 * Copies the port number, the device path when one is given, and the line settings onto a serial
 * port.
 */
#include "PortSettings.h"

#include "ConnectionSettings.h"
#include "platform/SerialPort.h"

void ApplyPortSettings(SerialPort& port, const ConnectionSettings& settings) {
    port.setCommPort(settings.commPort);
    if (!settings.devicePath.isEmpty())
        port.setDevicePath(settings.devicePath);
    port.setSettings(settings.lineSettings);
}
