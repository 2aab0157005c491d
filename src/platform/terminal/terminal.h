#pragma once
// The terminal the program runs on: the small facts about it (whether it is this
// run's turn on it, whether the terminal database knows its type, where the rows of
// the 80x25 screen go on a terminal of another height), the console that draws the
// full screen on it, the console the program runs with, and what the fault path
// needs to give the terminal back.
#include <termios.h>

#include <memory>
#include <string_view>

#include "platform/terminal/console.h"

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

// The curses backend on a terminal given by its descriptors (for example one side of
// a pseudo-terminal). termName: the terminal type; nullptr takes TERM. If the type
// is unknown, the full screen is kept in memory only.
std::unique_ptr<Console> MakeTerminalConsole(int inputFd, int outputFd,
                                             const char* termName = nullptr);

// A console for standard output: the curses backend when it is a terminal,
// otherwise headless (plain lines to standard output, the screen drawn only in memory).
std::unique_ptr<Console> MakeStandardConsole();

// What the fault path needs to give the terminal back, kept in static storage that
// a signal handler may read: the bytes that leave the full screen and the terminal
// modes to put back. Remembering anything installs RestoreTerminalAfterFault as the
// fault traps' terminal restorer.

// The full screen is up on `fd`; `leave` is what ends it (cut to a fixed size) and
// `modes` the terminal modes from before it.
void RememberFullScreen(int fd, std::string_view leave, const termios& modes);
void ForgetFullScreen();

// Standard input was switched to single keys; `modes` are its modes from before.
void RememberInputModes(int fd, const termios& modes);
// Puts the remembered input modes back, if any; async-signal-safe.
void RestoreInputModes();

// Async-signal-safe: leaves the full screen (colours reset, cursor shown, normal
// screen) and puts the input modes back. Does nothing when nothing is remembered.
void RestoreTerminalAfterFault();

}  // namespace vendol
