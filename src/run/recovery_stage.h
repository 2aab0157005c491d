#pragma once
// The start-up step that finishes a replace an earlier run began and could not
// finish (a crash, a kill, a failing rename), before any base is touched.
#include <optional>
#include <string>

#include "core/run_results.h"
#include "log/activity_log.h"
#include "place/replace_record.h"
#include "run/run_state.h"

namespace vendol {

// Reports a finished replace on the console and in the log (when one is open).
// Returns nothing to go on, or the exit code that ends the program. Needs BOARDS.DAT
// open: the replace is finished only onto the files of a base it names.
std::optional<ExitCode> FinishReplaceOfEarlierRun(RunState& run, ActivityLog* log);

// The message directory as the replace record of an interrupted replace lies in it:
// a host path, links resolved where it exists ("." for the current directory).
std::string RecordDirectory(RunState& run);
// True when the record's two files are the .MIX and .BRD of one base of BOARDS.DAT.
bool NamesABaseOf(RunState& run, const ReplaceRecord& record);

}  // namespace vendol
