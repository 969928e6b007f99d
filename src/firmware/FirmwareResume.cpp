#include "FirmwareResume.h"

#include "FirmwareTransfer.h"
#include "link/Report.h"
#include "platform/SettingsStore.h"

namespace {

const QString kApp = QStringLiteral("Quellmar");
const QString kSection = QStringLiteral("Firmware");
const QString kProcedure = QStringLiteral("FirmwareResume");

} // namespace

// "Unit1_Checksum1234": the checksum as the confirmation shows it.
FirmwareResume::FirmwareResume(std::int16_t unitId, std::int32_t checksum)
    : m_key(QStringLiteral("Unit%1_Checksum%2").arg(unitId).arg(HexText(checksum))) {}

std::optional<int> FirmwareResume::RememberedBlock() const {
    bool ok = false;
    const int block = SettingsStore::GetSetting(kApp, kSection, m_key).toInt(&ok);
    if (!ok || block <= 0)
        return std::nullopt;
    return block;
}

// A store that cannot be written costs the memory, never the transfer.
void FirmwareResume::Remember(int block) const {
    Attempt(kProcedure, ReportVariant::LogOnly, [&] {
        if (block > 0)
            SettingsStore::SaveSetting(kApp, kSection, m_key, QString::number(block));
        else
            SettingsStore::RemoveSetting(kApp, kSection, m_key);
    });
}

void FirmwareResume::Forget() const {
    Remember(0);
}
