#include "WriteSafeguards.h"

#include "platform/Prompts.h"
#include "platform/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Gravar");

QString keyOf(WriteSafeguard safeguard) {
    return safeguard == WriteSafeguard::CompareBefore ? QStringLiteral("CompararAntes")
                                                      : QStringLiteral("VerificarDepois");
}

} // namespace

bool SafeguardOn(WriteSafeguard safeguard) {
    return SettingsStore::GetSetting(Prompts::kAppTitle, kSection, keyOf(safeguard),
                                     QStringLiteral("0"))
               .trimmed() == QStringLiteral("1");
}

void SetSafeguard(WriteSafeguard safeguard, bool on) {
    SettingsStore::SaveSetting(Prompts::kAppTitle, kSection, keyOf(safeguard),
                               on ? QStringLiteral("1") : QStringLiteral("0"));
}
