#pragma once
// The start-up step that finishes a replace an earlier run began and could not
// finish (a crash, a kill, a failing rename), before any base is touched.
#include <cstdint>

#include "log/activity_log.h"
#include "run/run_state.h"

namespace vendol {

// Reports a finished replace on the console and in the log (when one is open).
// Returns 0 to go on, or the exit code that ends the program. Needs BOARDS.DAT
// open: the replace is finished only onto the files of a base it names.
uint8_t FinishReplaceOfEarlierRun(RunState& run, ActivityLog* log);

}  // namespace vendol
