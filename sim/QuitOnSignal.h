#pragma once

namespace sim {

// Ends the event loop on SIGTERM or SIGINT, through a pipe so that the
// signal handler itself only writes one byte.
void quitOnTerminationSignals();

} // namespace sim
