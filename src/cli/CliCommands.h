#pragma once
#include "CliOptions.h"

class Interrupt;

// Runs one command against one unit: password, log-in, the command; the
// exit code says how it ended.
ExitCode RunCliCommand(const CliOptions& options, Interrupt& interrupt);
