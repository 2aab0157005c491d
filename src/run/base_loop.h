#pragma once
// The loop over the selected bases: each one is checked, read, processed, written
// to the temporary files and put in place of the old files, and its outcome is
// recorded for the summary.
#include "run/run_state.h"
#include "screen/status_screen.h"

namespace vendol {

// Processes the selected bases in ascending order until the last one or an abort;
// closes BOARDS.DAT at the end.
void RunBaseLoop(RunState& run, StatusScreen& screen);

}  // namespace vendol
