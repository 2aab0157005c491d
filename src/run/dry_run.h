#pragma once
// The dry run's loop: every selected base is looked at as a real run would work on
// it, and one plain line a base on the console tells what that run would do with it
// (dry_run_line.h). Nothing is created, written, renamed, locked or leased.
#include "run/run_state.h"

namespace vendol {

// Looks at the selected bases in ascending order; the exit code each would record in
// a real run is recorded in run.results. Closes BOARDS.DAT at the end.
void RunDryBases(RunState& run);

}  // namespace vendol
