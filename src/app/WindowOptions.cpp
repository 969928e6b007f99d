/*
 * Answers --help and --version before any window exists. Each prints to standard output and yields
 * exit code 0; anything else yields nullopt so start-up goes on.
 */
#include "WindowOptions.h"

#include "buildinfo.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: quellmar [--tick-pacing]\n"
    "Configure and service Fieldbeacon telemetry units (the window).\n\n"
    "  --tick-pacing  pace every command by timer ticks, as \"[Runner] TickPacing=1\",\n"
    "                 for units or relays that need gaps between frames\n"
    "  -h, --help     show this help and end\n"
    "  -v, --version  show the version and end\n\n"
    "Without a window: quellmar-cli --help.\n";

// Only exact matches count, anywhere after argv[0], so "--help=x" or "-hv" is not recognized.
bool given(int argc, char* argv[], const char* longName, const char* shortName) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], longName) == 0 || std::strcmp(argv[i], shortName) == 0)
            return true;
    }
    return false;
}

} // namespace

// Help is checked first, so "-v -h" prints the usage text.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[]) {
    if (given(argc, argv, "--help", "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (given(argc, argv, "--version", "-v")) {
        std::printf("quellmar %d.%d.%d\n", buildinfo::Major, buildinfo::Minor, buildinfo::Revision);
        return 0;
    }
    return std::nullopt;
}
