#pragma once
// What a run does with signals. Ctrl-C is switched off; the handlers only set
// flags and the run tests them: termination requests (SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1 and SIGUSR2) and the job-control signals after which the terminal may
// belong to another job (SIGCONT and SIGTTIN), and, while a base is held, a stop
// from the terminal (SIGTSTP). SIGPIPE, SIGXFSZ and SIGTTOU are ignored.

namespace vendol {

// Ctrl-C is an ordinary key for the whole run: the operator aborts with Esc only,
// and a base is never left half-replaced by an interrupt.
void SwitchBreakKeyOff();

// Catches the termination signals and ignores SIGPIPE, SIGXFSZ and SIGTTOU.
void InstallTerminationSignals();
// True once for every request that arrived since the last call.
bool TakeTerminationRequest();
// True once any termination request has arrived in this run (SIGHUP from a closed
// terminal among them); never cleared.
bool TerminationArrived();

// Catches SIGCONT and SIGTTIN. A read of the terminal from the background then
// fails with EINTR instead of stopping the program.
void InstallJobControlSignals();
// True when one arrived since the last TakeJobControlChange; does not clear it.
bool JobControlChanged();
// True once for every change since the last call.
bool TakeJobControlChange();

// A stop from the terminal (Ctrl-Z, SIGTSTP) must never find the run holding a
// base: every node that opened it would wait on the stopped run. While stops are
// deferred (a base is held), a handler only notes the request, and the run lets
// the base go and then stops (StopNow). Otherwise SIGTSTP does what it did before
// (the curses library's handler gives the terminal back first).
void DeferStops(bool defer);
// True when a stop is waiting for the run; does not clear it.
bool StopRequested();
// True once for every stop that waited since the last call.
bool TakeStopRequest();
// Stops the process as SIGTSTP does while stops are not deferred, and returns once
// it is continued.
void StopNow();

}  // namespace vendol
