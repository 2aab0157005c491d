#pragma once
// The log stage of start-up: open the activity log and keep it under its limit.
#include <optional>

#include "core/run_options.h"
#include "core/run_results.h"
#include "log/activity_log.h"
#include "platform/terminal/console.h"

namespace vendol {

// REQUIRES: options.logPath is not empty.
// Returns nothing with the log open for the run, or the exit code (LogOpenFailed,
// LogReduceFailed) after writing the start-up message to the console.
std::optional<ExitCode> RunLogStage(const RunOptions& options, ActivityLog& log, Console& console);

}  // namespace vendol
