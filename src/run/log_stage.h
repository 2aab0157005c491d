#pragma once
// The log stage of start-up: open the activity log and keep it under its limit.
#include "log/activity_log.h"
#include "platform/console.h"
#include "core/run_options.h"

namespace vendol {

// REQUIRES: options.logPath is not empty.
// Returns 0 with the log open for the run, or the exit code (4: cannot open,
// 13: cannot reduce) after writing the start-up message to the console.
int RunLogStage(const RunOptions& options, ActivityLog& log, Console& console);

}  // namespace vendol
