#pragma once
#include "CliOptions.h"

#include <QString>

#include <optional>

class Interrupt;

// The unit password, from the first source given: --password, the first line
// of --password-file, the environment's QUELLMAR_PASSWORD, or a prompt on the
// terminal with echo off, which a signal of interrupt ends at once.  Without
// any of them, error says why (empty when the prompt was interrupted).
std::optional<QString> ResolvePassword(const PasswordSource& source, QString& error,
                                       const Interrupt& interrupt);

// Why a password cannot be the unit's — it goes on the wire as one digit per
// byte — or none.
std::optional<QString> PasswordFault(const QString& password);
