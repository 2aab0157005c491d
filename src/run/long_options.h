#pragma once
// The options of the GNU form that Vendol takes beside its DOS switches: --dry-run
// (look at every selected base and change nothing) and --min-gain=KB (leave alone a
// base whose pack would free less than KB kilobytes). They are whole arguments, so
// that the switch tests and the base numbers never see them.
#include <optional>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/terminal/console.h"

namespace vendol {

// True for an argument that is one of these options (either case), with or
// without a valid value.
bool IsOwnLongOption(const std::string& arg);
// True when an argument is --dry-run.
bool DryRunRequested(const std::vector<std::string>& args);
// Sets dryRun and minGainKB. A --min-gain whose value is not a whole number of
// kilobytes from 0 to 4194303 ends the run before anything of the BBS is read, as
// an unknown option does: its line goes to standard error and the exit code
// (UnknownOption) is returned.
std::optional<ExitCode> ReadLongOptions(const std::vector<std::string>& args, RunOptions& options,
                                        Console& console);

}  // namespace vendol
