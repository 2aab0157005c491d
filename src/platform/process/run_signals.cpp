#include "platform/process/run_signals.h"

#include <csignal>
#include <initializer_list>

#include "platform/process/handler_state.h"

namespace vendol {
namespace {

RunSignalState& State() { return Handlers().signals; }

void OnTermination(int) {
  State().terminationRequested = 1;
  State().terminationArrived = 1;
}
void OnJobControl(int) { State().jobControlChanged = 1; }
void OnStop(int) { State().stopRequested = 1; }

void Catch(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signalNumber, &action, nullptr);
}

bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void SwitchBreakKeyOff() { Catch(SIGINT, SIG_IGN, 0); }

// Restarting keeps file operations elsewhere from failing with EINTR.
void InstallTerminationSignals() {
  // Every signal an operator or the system sends to end a job asks for the abort
  // that Esc asks for, so the run stops where a base is whole and the terminal is
  // given back.
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) Catch(signalNumber, OnTermination, SA_RESTART);
  // A closed pipe or a file-size limit makes the write fail instead of ending the
  // run on the spot: the failing write then takes its normal path.
  for (int signalNumber : {SIGPIPE, SIGXFSZ}) Catch(signalNumber, SIG_IGN, SA_RESTART);
  // A run in the background of a terminal must never stop while it holds the run
  // lock: every later run would be refused until someone resumed it. Output to the
  // terminal and the modes given back at the end then go through even from the
  // background; the console draws only while the run is in the foreground.
  Catch(SIGTTOU, SIG_IGN, SA_RESTART);
}

bool TakeTerminationRequest() { return Take(State().terminationRequested); }

bool TerminationArrived() { return State().terminationArrived != 0; }

// SIGTTIN must not restart: the kernel would retry the background read, which
// raises SIGTTIN again, for ever.
void InstallJobControlSignals() {
  Catch(SIGCONT, OnJobControl, SA_RESTART);
  Catch(SIGTTIN, OnJobControl, 0);
}

bool JobControlChanged() { return State().jobControlChanged != 0; }

bool TakeJobControlChange() { return Take(State().jobControlChanged); }

void DeferStops(bool defer) {
  RunSignalState& state = State();
  if (defer == state.stopsDeferred) return;
  if (defer) {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &action, &state.stopBefore);
  } else {
    ::sigaction(SIGTSTP, &state.stopBefore, nullptr);
  }
  state.stopsDeferred = defer;
}

bool StopRequested() { return State().stopRequested != 0; }

bool TakeStopRequest() { return Take(State().stopRequested); }

void StopNow() {
  ::raise(SIGTSTP);
  State().jobControlChanged = 1;  // the terminal may have been another job's meanwhile
}

}  // namespace vendol
