#pragma once
#include "unit/UnitParameters.h"

#include <QString>

// The connection settings that the settings store and the configuration file
// keep beside the parameter set: texts as typed in the connection dialog,
// check states, and the main window's serial-port values as it reads them back.
struct StoredConnection {
    QString lineSettings = QStringLiteral("9600,n,8,1");
    int commPort = 1;
    int handshaking = 0;
    bool echo = false;
    bool ignoreAnswer = false; // the exchange's flag, not the dialog's box
    QString wait;
    QString retry;
    bool enableSerial = false;
    bool enableTCP = false;
    bool bypassChecksum = false;
    QString hostIp;
    QString hostPort;
    QString localPort;

    bool operator==(const StoredConnection&) const = default;
};

// Everything the settings store and the configuration file hold.
struct StoredParameters {
    UnitParameters unit;
    StoredConnection connection;

    bool operator==(const StoredParameters&) const = default;
};
