/*
 * Records how to undo the full screen and the single-key input, and undoes both from a fault
 * handler or on request. Each Remember function drops its flag, fills the fields, raises the flag
 * and then installs the restorer, so a fault arriving midway finds no half-filled record. The
 * restoring side tests and drops the same flags.
 */
#include "platform/terminal_restore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/fault_trap.h"
#include "platform/handler_state.h"
#include "platform/standard_streams.h"

namespace vendol {
namespace {

FullScreenState& Screen() { return Handlers().terminal.screen; }
InputState& Input() { return Handlers().terminal.input; }

}  // namespace

void RememberFullScreen(int fd, std::string_view leave, const termios& modes) {
  FullScreenState& screen = Screen();
  screen.active = 0;
  // The fences keep the compiler from moving the fields' stores across the flag's.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  screen.fd = fd;
  screen.leaveLength = std::min(leave.size(), sizeof screen.leave);
  std::memcpy(screen.leave, leave.data(), screen.leaveLength);
  screen.modes = modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  screen.active = 1;
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void ForgetFullScreen() { Screen().active = 0; }

void RememberInputModes(int fd, const termios& modes) {
  InputState& input = Input();
  input.changed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  input.fd = fd;
  input.modes = modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  input.changed = 1;
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void RestoreInputModes() {
  InputState& input = Input();
  if (input.changed == 0) return;
  // Dropped before the modes are set, so a later call, or a fault during this one, does not repeat
  // the work.
  input.changed = 0;
  ::tcsetattr(input.fd, TCSANOW, &input.modes);
}

// Only async-signal-safe calls: tcsetattr and write.
void RestoreTerminalAfterFault() {
  // The interrupted code may still be about to read errno, which the calls below can change.
  const int savedErrno = errno;
  FullScreenState& screen = Screen();
  if (screen.active != 0) {
    screen.active = 0;
    ::tcsetattr(screen.fd, TCSANOW, &screen.modes);
    WriteAll(screen.fd, std::string_view(screen.leave, screen.leaveLength));
  }
  // Runs last, so the input modes win when both records concern the same terminal.
  RestoreInputModes();
  errno = savedErrno;
}

}  // namespace vendol
