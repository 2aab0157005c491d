#pragma once
// How a run is summed up at its end, twice.
//
// In the activity log: one block per base worked on, a line for an abort, then the
// log is closed.
//
// To the operator, on standard error once the full screen has ended: one line for
// every base that failed, with the error the screen and the log show and what
// caused it; why BOARDS.DAT stopped the run; and that nothing was selected, when
// that is so. A run that went well says nothing there.
#include "core/run_results.h"
#include "log/activity_log.h"
#include "run/run_state.h"
#include "screen/status_screen.h"

namespace vendol {

// REQUIRES: the log is open. Closes it.
void WriteRunSummary(const RunResults& results, ActivityLog& log, StatusScreen& screen);

void ReportToOperator(RunState& run);

}  // namespace vendol
