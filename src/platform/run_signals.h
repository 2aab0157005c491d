#pragma once
// What the signals a run catches leave behind: termination requests (SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2) and the job-control signals after which the
// terminal may belong to another job (SIGCONT and SIGTTIN). The handlers only set
// flags. SIGPIPE, SIGXFSZ and SIGTTOU are ignored.

namespace vendol {

// Catches the termination signals and ignores SIGPIPE, SIGXFSZ and SIGTTOU.
void InstallTerminationSignals();
// True once for every request that arrived since the last call.
bool TakeTerminationRequest();

// Catches SIGCONT and SIGTTIN. A read of the terminal from the background then
// fails with EINTR instead of stopping the program.
void InstallJobControlSignals();
// True when one arrived since the last TakeJobControlChange; does not clear it.
bool JobControlChanged();
// True once for every change since the last call.
bool TakeJobControlChange();

}  // namespace vendol
