#include "PortSettings.h"

#include "frmProperties.h"
#include "platform/SerialPort.h"

#include <QComboBox>

void ApplyPortSettings(SerialPort& port) {
    static const QStringList parityLetters = {QStringLiteral("N"), QStringLiteral("E"),
                                              QStringLiteral("O")};
    const frmProperties& p = Properties();
    port.setCommPort(p.cboPort->currentData().toInt());
    port.setSettings(p.cboSpeed->currentText() + QLatin1Char(',') +
                     parityLetters.value(p.cboParity->currentIndex()) + QStringLiteral(",8,1"));
}
