#pragma once
// One run from the command line to the exit code, in the program's fixed order,
// and the log stage of its start-up: open the activity log and keep it under its
// limit.
#include <optional>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_results.h"
#include "log/activity_log.h"
#include "platform/platform.h"
#include "platform/terminal/console.h"

namespace vendol {

// args without the program name. Returns the exit code; the caller writes the exit line.
ExitCode RunProgram(Platform& platform, const std::vector<std::string>& args);

// REQUIRES: options.logPath is not empty.
// Returns nothing with the log open for the run, or the exit code (LogOpenFailed,
// LogReduceFailed) after writing the start-up message to the console.
std::optional<ExitCode> RunLogStage(const RunOptions& options, ActivityLog& log, Console& console);

}  // namespace vendol
