/*
 * Records how to undo the full screen and the input modes in the handlers' shared state, and
 * undoes them on request or after a fault. Each record has its own flag: restoring clears it
 * first, so a second call does nothing until something is remembered again.
 */
#include "platform/terminal/terminal_restore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process/fault_trap.h"
#include "platform/process/handler_state.h"
#include "platform/process/standard_streams.h"

namespace vendol {
namespace {

FullScreenState& Screen() { return Handlers().terminal.screen; }
InputState& Input() { return Handlers().terminal.input; }

}  // namespace

void RememberFullScreen(int fd, std::string_view leave, const termios& modes) {
  FullScreenState& screen = Screen();
  FillWhileInvalid(screen.active, [&] {
    screen.fd = fd;
    screen.leaveLength = std::min(leave.size(), sizeof screen.leave);
    // The bytes are copied, so the caller's buffer need not outlive this call.
    std::memcpy(screen.leave, leave.data(), screen.leaveLength);
    screen.modes = modes;
  });
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void ForgetFullScreen() { Screen().active = 0; }

void RememberInputModes(int fd, const termios& modes) {
  InputState& input = Input();
  FillWhileInvalid(input.changed, [&] {
    input.fd = fd;
    input.modes = modes;
  });
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void RestoreInputModes() {
  InputState& input = Input();
  if (input.changed == 0) return;
  input.changed = 0;
  ::tcsetattr(input.fd, TCSANOW, &input.modes);
}

// Only async-signal-safe calls: tcsetattr and write.
void RestoreTerminalAfterFault() {
  // The calls below may change errno, which interrupted code might still be about to read.
  const int savedErrno = errno;
  FullScreenState& screen = Screen();
  if (screen.active != 0) {
    screen.active = 0;
    ::tcsetattr(screen.fd, TCSANOW, &screen.modes);
    WriteAll(screen.fd, std::string_view(screen.leave, screen.leaveLength));
  }
  // Input modes go last, so they are the ones that stay if both records name the same terminal.
  RestoreInputModes();
  errno = savedErrno;
}

}  // namespace vendol
