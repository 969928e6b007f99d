#pragma once
#include "unit/UnitParameters.h"

#include <QString>

// A text as a JSON string, quotes included.
QString JsonText(const QString& text);
// One line per parameter, as the settings store names them ("APN=gprs.net"),
// or one JSON object with a key per parameter; secrets masked.
QString ParametersText(const UnitParameters& p, bool json);
