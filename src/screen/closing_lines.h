#pragma once
// The last lines of a run on the console: the closing message on the full screen,
// then the exit line.
#include "core/run_results.h"
#include "platform/terminal/console.h"
#include "screen/status_screen.h"

namespace vendol {

// Shows how the run ended on the bottom row, waits two seconds, gives the
// terminal back and writes the title row again.
void ShowFinalMessage(StatusScreen& screen, AbortState state);
// Writes the exit line (nothing after the help text).
void WriteExitLine(Console& console, ExitCode exitCode);

}  // namespace vendol
