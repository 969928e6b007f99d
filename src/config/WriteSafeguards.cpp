/*
 * Reads and stores the three write safeguards as "1" or "0" texts in the program's settings,
 * section "Gravar". Each safeguard has its own key and its own default.
 */
#include "WriteSafeguards.h"

#include "platform/Prompts.h"
#include "platform/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Gravar");

struct SafeguardKey {
    WriteSafeguard safeguard;
    const char* key;
    bool byDefault;
};

constexpr SafeguardKey kKeys[] = {
    {WriteSafeguard::CompareBefore, "CompararAntes", false},
    {WriteSafeguard::VerifyAfter, "VerificarDepois", false},
    {WriteSafeguard::BackupBefore, "CopiaAntes", true},
};

const SafeguardKey& keyOf(WriteSafeguard safeguard) {
    for (const SafeguardKey& row : kKeys)
        if (row.safeguard == safeguard)
            return row;
    // For a value listed in kKeys the loop returns first; the first row is only a fallback.
    return kKeys[0];
}

QString settingText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool SafeguardOn(WriteSafeguard safeguard) {
    const SafeguardKey& row = keyOf(safeguard);
    // A missing key reads as the default's text. Only "1" after trimming counts as on, so "2" or
    // "yes" read as off.
    return SettingsStore::GetSetting(Prompts::kAppTitle, kSection, QLatin1String(row.key),
                                     settingText(row.byDefault))
               .trimmed() == QStringLiteral("1");
}

void SetSafeguard(WriteSafeguard safeguard, bool on) {
    SettingsStore::SaveSetting(Prompts::kAppTitle, kSection, QLatin1String(keyOf(safeguard).key),
                               settingText(on));
}
