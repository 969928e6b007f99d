#pragma once
#include "ServiceReport.h"

class CommandView;
class UnitParameters;

// What the service report asks of a logged-in unit: its firmware version, its
// signal level and its status report, each through the command's runner.  The
// status is only read: its counters are never reset from here, and nothing is
// asked of the operator.  A reading that fails stays empty.
UnitReadings ReadUnitForReport(const UnitParameters& p, CommandView& view);
