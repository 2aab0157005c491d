#pragma once
// A dry run's look at a replace an earlier run began and could not finish: it is
// told of, with what a real run would do with it, and left as it is.
#include <optional>

#include "core/run_results.h"
#include "run/run_state.h"

namespace vendol {

// Writes one line on the console when a replace is pending (nothing when none is).
// Returns the exit code a real run would end with here, when it would end here.
// Needs BOARDS.DAT open, as the real run's recovery does.
std::optional<ExitCode> ReportPendingReplace(RunState& run);

}  // namespace vendol
