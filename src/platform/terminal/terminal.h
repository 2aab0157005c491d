#pragma once
// The small facts about the terminal the program runs on: whether it is this run's
// turn on it, whether the terminal database knows its type, and where the rows of
// the 80x25 screen go on a terminal of another height.
namespace vendol {

// Whose turn it is on the terminal. A shell with job control gives the terminal to
// one process group at a time, the foreground job; a job in the background that
// reads it, or changes its modes, is stopped by the kernel (SIGTTIN, SIGTTOU), and
// what it draws lands in the middle of whatever the foreground job shows.
//
// False only when `fd` is this process's controlling terminal and another process
// group holds it in the foreground. A descriptor that is no controlling terminal
// of ours (a pipe, a file, another terminal) is always ours to use.
bool HoldsTerminal(int fd);

// Whether the terminal database knows a terminal type.
// termName nullptr: the type named by TERM. `fd` is the terminal's descriptor.
bool TerminalTypeKnown(const char* termName, int fd);

// Where the rows of the 80x25 screen go on a terminal of another height. The most
// common terminal has 24 rows, one short of the PC screen; it must still show every
// text of the display, and a smaller one must still show the bottom row, which
// carries the abort hint and how the run ended.
//
// The row of the shaded background between the two boxes: it holds no text, so it
// is the one a 24-row terminal leaves out.
inline constexpr int kRowLeftOutOn24 = 13;

// The terminal row (from 1) that shows screen row `screenRow` (1..25) on a terminal
// of `terminalRows` rows, or 0 when that row is not shown there.
//   25 or more rows: every row where it is.
//   24 rows: row 13 left out, rows 14-25 one up.
//   fewer: the top part, with row 25 on the terminal's last row.
int TerminalRowOf(int screenRow, int terminalRows);

}  // namespace vendol
