/*
 * Opens the activity log and, when a size limit is set, has it reduced to that. If either step
 * fails, a message goes to the console, the cause is noted and an exit code comes back that ends
 * the run.
 */
#include "run/log_stage.h"

#include <string>

#include "core/run_results.h"
#include "log/log_reducer.h"
#include "support/operator_notes.h"
#include "support/program_title.h"

namespace vendol {

std::optional<ExitCode> RunLogStage(const RunOptions& options, ActivityLog& log, Console& console) {
  if (!log.Open(kProgramTitle, options.logPath)) {
    console.WriteLine("");
    console.WriteLine("Error opening log file " + options.logPath + ".  Program aborted!");
    NoteCause(log.Files(), console, log.Io().TakeCause(), options.logPath + ": cannot be opened");
    console.WriteLine("");
    return ExitCode::LogOpenFailed;
  }
  // Zero means no limit, which is also what ParseOptions leaves after an invalid /S: size.
  if (options.logSizeKB == 0) return std::nullopt;

  console.Write("Processing log file. . .");
  const bool reduced = ReduceLogSize(log, options.logSizeKB);
  console.NewLine();
  if (!reduced) {
    console.WriteLine("");
    console.WriteLine("Error reducing log file size.  Program aborted!");
    NoteCause(log.Files(), console, log.Io().TakeCause(), options.logPath + ": cannot be reduced");
    console.WriteLine("");
    return ExitCode::LogReduceFailed;
  }
  return std::nullopt;
}

}  // namespace vendol
