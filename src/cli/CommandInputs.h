#pragma once
#include "CliOptions.h"

#include "config/StoredParameters.h"

#include <QByteArray>
#include <optional>

// The environment variable that carries a unit list row's parameter values
// to its unit's run: they may hold secrets, so never its arguments.
inline constexpr char kValuesVariable[] = "QUELLMAR_VALUES";

// The values as that variable carries them (a JSON object), and back.
QByteArray ValuesText(const ParameterValues& values);
ParameterValues ValuesFromEnvironment();

// The set a write or diff sends: the configuration file's values, with the
// options' values over them, addressed to the options' unit and logged in
// with password.  The reason it cannot be taken, or none.
std::optional<QString> LoadCommandFile(const CliOptions& o, const QString& password,
                                       StoredParameters& s);

// What a command needs besides the unit, checked before any unit is reached:
// write and diff: the file whole, the values taken and the write's checks
// passed; firmware: the image and --yes (UnansweredFault); read and report:
// the file --out is saved to.  The fault, or none.
std::optional<QString> CommandInputFault(const CliOptions& o, const QString& password);
// A command that will ask, given without --yes to answer: the fault, or none.
std::optional<QString> UnansweredFault(const CliOptions& o);
