#pragma once
// The end-of-run summary in the activity log: one block per base worked on, a
// line for an abort, then the log is closed.
#include "core/run_results.h"
#include "log/activity_log.h"
#include "screen/status_screen.h"

namespace vendol {

// REQUIRES: the log is open. Closes it.
void WriteRunSummary(const RunResults& results, ActivityLog& log, StatusScreen& screen);

}  // namespace vendol
