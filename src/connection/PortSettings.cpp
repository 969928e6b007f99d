#include "PortSettings.h"

#include "ConnectionSettings.h"
#include "platform/SerialPort.h"

void ApplyPortSettings(SerialPort& port, const ConnectionSettings& settings) {
    port.setCommPort(settings.commPort);
    port.setSettings(settings.lineSettings);
}
