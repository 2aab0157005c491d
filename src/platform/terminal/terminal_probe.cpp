#include "platform/terminal/terminal_probe.h"

#include <curses.h>
#include <term.h>

namespace vendol {

// Asked before curses starts: curses, given an unknown type, fails after setting up
// memory that it never frees. The probe's own description is freed again.
bool TerminalTypeKnown(const char* termName, int fd) {
  int status = 0;
  TERMINAL* const current = cur_term;
  if (setupterm(termName, fd, &status) != OK) return false;
  del_curterm(set_curterm(current));
  return true;
}

}  // namespace vendol
