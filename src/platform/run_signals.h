#pragma once
// The termination request that SIGTERM and SIGHUP leave behind.

namespace vendol {

// Catches SIGTERM and SIGHUP; the handler only sets a flag.
void InstallTerminationSignals();
// True once for every request that arrived since the last call.
bool TakeTerminationRequest();

}  // namespace vendol
