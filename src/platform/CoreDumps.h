#pragma once

// The programs hold the unit password and PIN in memory: a crash must not
// write them to disk in a core file.  Called first thing in main().
void ForbidCoreDumps();
