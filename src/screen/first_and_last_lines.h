#pragma once
// The run's lines on the console outside the full screen: the title row they open
// and close with, the first lines, the closing message and the pause before it
// ends, the exit line, and the text an unexpected fault prints. The process
// handlers are in place before the first lines (handler_state.h, from main).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_results.h"
#include "platform/terminal/console.h"
#include "screen/status_screen.h"

namespace vendol {

// The program title as a row of its own, padded to the 80 columns of a row: the
// first line of the console output, the top row of the full screen and the head of
// the bug report.
std::string TitleRow();

// What the first lines are: the title row above a run, or, for --version, the
// program's name and version alone on one line ("Vendol v1.1"), for scripts to read.
enum class FirstLines { TitleRow, VersionLine };

// Writes the first lines.
void InitScreen(Console& console, FirstLines first = FirstLines::TitleRow);

// Shows how the run ended on the bottom row, waits two seconds, gives the
// terminal back and writes the title row again.
void ShowFinalMessage(StatusScreen& screen, AbortState state);
// Writes the exit line (nothing after the help text).
void WriteExitLine(Console& console, ExitCode exitCode);

// A plain wait; keys pressed meanwhile stay unread.
void Pause(Console& console, uint8_t seconds);

// The text printed before the fault line after an unexpected fault. It is made
// when the program is compiled: a fault for want of memory can come at the first
// allocation, before anything could be made at run time.
std::string_view BugReportText();

}  // namespace vendol
