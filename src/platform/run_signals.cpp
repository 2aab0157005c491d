#include "platform/run_signals.h"

#include <csignal>
#include <initializer_list>

namespace vendol {
namespace {

volatile sig_atomic_t g_terminationRequested = 0;

void OnTermination(int) { g_terminationRequested = 1; }

void Catch(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarting keeps file operations elsewhere from failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallTerminationSignals() {
  // Every signal an operator or the system sends to end a job asks for the abort
  // that Esc asks for, so the run stops where a base is whole and the terminal is
  // given back.
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) Catch(signalNumber, OnTermination);
  // A closed pipe or a file-size limit makes the write fail instead of ending the
  // run on the spot: the failing write then takes its normal path.
  for (int signalNumber : {SIGPIPE, SIGXFSZ}) Catch(signalNumber, SIG_IGN);
}

bool TakeTerminationRequest() {
  if (g_terminationRequested == 0) return false;
  g_terminationRequested = 0;
  return true;
}

}  // namespace vendol
