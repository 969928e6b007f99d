#pragma once
#include <QString>

// How a secret reads wherever it is shown masked (the frame monitor, the
// service report, the comparisons): always the same run of stars, so that
// neither the secret nor its length can be read from it.
inline const QString kSecretMask = QStringLiteral("********");
