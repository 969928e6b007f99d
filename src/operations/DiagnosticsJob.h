#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

class frmTerminal;

// The steps the diagnostics commands share.

// "Preencha campo ID NORVA!" and the focus on the field when "Id NORVA:" is empty.
bool IdentifierFilled(frmTerminal& w);
// Progress 25 "Conectando...", then 50 with the command's own status text.
void StartDiagnostic(frmTerminal& w, const QString& status);
// Runs one acknowledged command in the command runner, replies not compared.
// A failure on the way (the identifier out of range, say) is reported under
// the procedure's name and counts as a failed run.
bool RunDiagnostic(frmTerminal& w, const QString& procedure, std::uint8_t cmd,
                   const QByteArray& payload, const QString& caption);
// The runner's reply to the last successful run.
QByteArray DiagnosticReply();
// Progress 100 "Pronto!", then the common end of a command.
void FinishDiagnostic(frmTerminal& w);
// The main window back to its normal state, in front.
void BringToFront(frmTerminal& w);
