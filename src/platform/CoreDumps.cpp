#include "CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void ForbidCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // Also when the system pipes core files to a handler, which ignores the limit.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
