/*
 * Holds a fixed table of first-start values keyed by section and key, and looks a pair up in it.
 * Entries marked installed are fetched from the settings store's installed defaults instead, so
 * their table value is never returned.
 */
#include "Defaults.h"

#include "platform/SettingsStore.h"

#include <array>

namespace {

// One row of the table; section and key are matched exactly, case included, and value is taken as
// Latin-1 text.
struct DefaultEntry {
    const char* section;
    const char* key;
    const char* value;
    bool installed; // taken from the installed defaults file instead
};

constexpr std::array kDefaults = {
    DefaultEntry{"Properties", "Settings", "9600,n,8,1", false},
    DefaultEntry{"Properties", "CommPort", "1", false},
    DefaultEntry{"Properties", "Handshaking", "0", false},
    DefaultEntry{"Properties", "Echo", "False", false},
    DefaultEntry{"Properties", "Wait", "1", false},
    DefaultEntry{"Properties", "Retry", "2", false},
    DefaultEntry{"Properties", "IgnoreAnswer", "False", false},
    DefaultEntry{"Properties", "EnableSerial", "1", false},
    DefaultEntry{"Properties", "EnableTCP", "0", false},
    DefaultEntry{"Properties", "BypassChecksum", "0", false},
    DefaultEntry{"Properties", "HostIp", "", false},
    DefaultEntry{"Properties", "HostPort", "", false},
    DefaultEntry{"Properties", "LocalPort", "", false},
    DefaultEntry{"Properties", "File", "", false},
    DefaultEntry{"Fieldbeacon", "HwPassword", "", true},
    DefaultEntry{"Fieldbeacon", "PIN", "", true},
    DefaultEntry{"Fieldbeacon", "Speed", "9600", false},
    DefaultEntry{"Fieldbeacon", "Parity", "n", false},
    DefaultEntry{"Fieldbeacon", "Delay", "0", false},
    DefaultEntry{"Fieldbeacon", "TmpAutentica", "1", false},
    DefaultEntry{"Fieldbeacon", "StopBit", "0", false},
    DefaultEntry{"Fieldbeacon", "Criptografia", "0", false},
    DefaultEntry{"Fieldbeacon", "EnableDutyCicle", "0", false},
    DefaultEntry{"Fieldbeacon", "DutyCicleOn", "0", false},
    DefaultEntry{"Fieldbeacon", "DutyCicleTotal", "255", false},
};

} // namespace

// Scans the table in order and stops at the first match. A pair not in the table, or one differing
// only in case, gives an empty QString. Example: ("Properties", "Retry") gives "2".
QString FirstStartValue(const QString& section, const QString& key) {
    for (const DefaultEntry& d : kDefaults) {
        if (section == QLatin1String(d.section) && key == QLatin1String(d.key))
            return d.installed ? SettingsStore::InstalledDefault(section, key)
                               : QString::fromLatin1(d.value);
    }
    return {};
}
