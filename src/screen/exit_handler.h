#pragma once
// The first and last lines of a run on the console: the title at start-up, the
// closing message on the full screen, the exit line, and the bug report that an
// unexpected fault prints instead.
#include <cstdint>
#include <string>

#include "core/run_results.h"
#include "platform/console.h"
#include "screen/status_screen.h"

namespace vendol {

// The program title padded to the 80 columns of a row.
std::string TitleRow();
// The text printed before the fault line after an unexpected fault.
std::string BugReportText();

// Switches the break key off, installs the fault traps and writes the title.
void InitScreen(Console& console);
// Shows how the run ended on the bottom row, waits two seconds, gives the
// terminal back and writes the title row again.
void ShowFinalMessage(StatusScreen& screen, AbortState state);
// Writes the exit line (nothing after the help text).
void ExitHandler(Console& console, ExitCode exitCode);

}  // namespace vendol
