/*
 * Compares the terminal's foreground process group with ours; a failed query counts as ours.
 */
#include "platform/terminal/terminal_owner.h"

#include <unistd.h>

namespace vendol {

bool HoldsTerminal(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

}  // namespace vendol
