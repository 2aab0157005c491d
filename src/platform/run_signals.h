#pragma once
// What a run does with signals. Ctrl-C is switched off; the handlers only set
// flags and the run tests them: termination requests (SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1 and SIGUSR2) and the job-control signals after which the terminal may
// belong to another job (SIGCONT and SIGTTIN). SIGPIPE, SIGXFSZ and SIGTTOU are
// ignored.

namespace vendol {

// Ctrl-C is an ordinary key for the whole run: the operator aborts with Esc only,
// and a base is never left half-replaced by an interrupt.
void SwitchBreakKeyOff();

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
