#include "platform/run_signals.h"

#include <csignal>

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
  Catch(SIGTERM, OnTermination);
  Catch(SIGHUP, OnTermination);
}

bool TakeTerminationRequest() {
  if (g_terminationRequested == 0) return false;
  g_terminationRequested = 0;
  return true;
}

}  // namespace vendol
