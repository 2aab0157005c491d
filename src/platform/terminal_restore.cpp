#include "platform/terminal_restore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/fault_trap.h"
#include "platform/standard_streams.h"

namespace vendol {
namespace {

struct FullScreenState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  char leave[256] = {};
  size_t leaveLength = 0;
  termios modes{};
};

struct InputState {
  volatile sig_atomic_t changed = 0;
  int fd = -1;
  termios modes{};
};

FullScreenState g_screen;
InputState g_input;

}  // namespace

void RememberFullScreen(int fd, std::string_view leave, const termios& modes) {
  g_screen.active = 0;
  g_screen.fd = fd;
  g_screen.leaveLength = std::min(leave.size(), sizeof g_screen.leave);
  std::memcpy(g_screen.leave, leave.data(), g_screen.leaveLength);
  g_screen.modes = modes;
  g_screen.active = 1;
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void ForgetFullScreen() { g_screen.active = 0; }

void RememberInputModes(int fd, const termios& modes) {
  g_input.changed = 0;
  g_input.fd = fd;
  g_input.modes = modes;
  g_input.changed = 1;
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void RestoreInputModes() {
  if (g_input.changed == 0) return;
  g_input.changed = 0;
  ::tcsetattr(g_input.fd, TCSANOW, &g_input.modes);
}

// Only async-signal-safe calls: tcsetattr and write.
void RestoreTerminalAfterFault() {
  const int savedErrno = errno;
  if (g_screen.active != 0) {
    g_screen.active = 0;
    ::tcsetattr(g_screen.fd, TCSANOW, &g_screen.modes);
    WriteAll(g_screen.fd, std::string_view(g_screen.leave, g_screen.leaveLength));
  }
  RestoreInputModes();
  errno = savedErrno;
}

}  // namespace vendol
