#pragma once
#include "CliOptions.h"

#include <QString>

#include <optional>

// The unit password, from the first source given: --password, the first line
// of --password-file, the environment's QUELLMAR_PASSWORD, or a prompt on the
// terminal with echo off.  Without any of them, error says why.
std::optional<QString> ResolvePassword(const PasswordSource& source, QString& error);
