#pragma once
#include "unit/UnitParameters.h"
#include <optional>

#include <QByteArray>
#include <QString>

#include <cstdint>

class CommandView;

// The steps the unit commands share.

// A required field left empty: the message, the focus on the field, and the
// command sends nothing.
bool FieldFilled(const UnitParameters& p, ParameterField field, const QString& message,
                 CommandView& view);
// "Preencha campo ID NORVA!" when "Id NORVA:" is empty.
bool IdentifierFilled(const UnitParameters& p, CommandView& view);
// Progress 25 "Conectando...", then 50 with the command's own status text.
void StartDiagnostic(CommandView& view, const QString& status);
// Runs one acknowledged command in the command runner, replies not compared.
// A failure on the way (the identifier out of range, say) is reported under
// the procedure's name and counts as a failed run.
// The unit's reply when the run succeeded.
std::optional<QByteArray> RunDiagnostic(const UnitParameters& p, CommandView& view,
                                        const QString& procedure, std::uint8_t cmd,
                                        const QByteArray& payload, const QString& caption);
// Progress 100 "Pronto!", then the common end of a command.
void FinishDiagnostic(CommandView& view);
