#include "platform/terminal/terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "platform/terminal/screen_buffer.h"

namespace vendol {

bool HoldsTerminal(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

// Asked before curses starts: curses, given an unknown type, fails after setting up
// memory that it never frees. The probe's own description is freed again.
bool TerminalTypeKnown(const char* termName, int fd) {
  int status = 0;
  TERMINAL* const current = cur_term;
  if (setupterm(termName, fd, &status) != OK) return false;
  del_curterm(set_curterm(current));
  return true;
}

int TerminalRowOf(int screenRow, int terminalRows) {
  constexpr int kBottom = ScreenBuffer::kRows;
  if (screenRow < 1 || screenRow > kBottom || terminalRows < 1) return 0;
  if (terminalRows >= kBottom) return screenRow;
  if (terminalRows == kBottom - 1) {
    if (screenRow == kRowLeftOutOn24) return 0;
    return screenRow < kRowLeftOutOn24 ? screenRow : screenRow - 1;
  }
  if (screenRow == kBottom) return terminalRows;
  return screenRow < terminalRows ? screenRow : 0;
}

}  // namespace vendol
