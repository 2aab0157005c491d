#include "platform/process_handlers.h"

#include "platform/fault_trap.h"
#include "platform/run_signals.h"

namespace vendol {

void InstallProcessHandlers() {
  // The fault traps first: memory can run out at the program's first allocation.
  InstallFaultTraps();
  SwitchBreakKeyOff();
  // Before the first line goes out: a pipe closed under it must fail the write,
  // not end the process.
  InstallTerminationSignals();
  InstallJobControlSignals();
}

}  // namespace vendol
