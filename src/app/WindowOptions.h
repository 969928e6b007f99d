#pragma once
#include <optional>

// The options the window program answers before it needs a display:
// "--help" (or "-h") and "--version" (or "-v") print to standard output and
// end with 0.  Everything else is left to the window (and to Qt's own options).
std::optional<int> AnswerWithoutWindow(int argc, char* argv[]);
