#pragma once
#include <QByteArray>
#include <QString>

class frmTerminal;

// Logging in to the unit and controlling its application ("Co&mandos" menu).
void mnuLogin_Click(frmTerminal& w);
void mnuLogout_Click(frmTerminal& w);
void mnuExecutar_Click(frmTerminal& w);
void mnuParar_Click(frmTerminal& w);
void mnuDepurar_Click(frmTerminal& w);
void mnuCancel_Click(frmTerminal& w);

// The login payload: each character of the password as the byte of its digit
// ("8073" gives 08 00 07 03).  Failure (type mismatch) for a character that is
// not a decimal digit.
QByteArray PasswordDigits(const QString& password);
