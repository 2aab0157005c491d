#include "platform/process/handler_state.h"

#include <type_traits>

#include "platform/process/fault_trap.h"
#include "platform/process/run_signals.h"

namespace vendol {
namespace {

// Constant initialisation: no guard variable and no constructor that a handler
// could run before; trivially destructible, so no exit handler sees it destroyed.
static_assert(std::is_trivially_destructible_v<HandlerState>);
static_assert(std::atomic<bool>::is_always_lock_free);
constinit HandlerState g_handlers{};

}  // namespace

HandlerState& Handlers() { return g_handlers; }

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
