#pragma once
// The termination request that SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 leave
// behind; SIGPIPE and SIGXFSZ are ignored.

namespace vendol {

// Catches the termination signals (the handler only sets a flag) and ignores
// SIGPIPE and SIGXFSZ.
void InstallTerminationSignals();
// True once for every request that arrived since the last call.
bool TakeTerminationRequest();

}  // namespace vendol
