#pragma once
// One run from the command line to the exit code, in the program's fixed order.
#include <string>
#include <vector>

#include "core/run_results.h"
#include "platform/platform.h"

namespace vendol {

// args without the program name. Returns the exit code; the caller writes the exit line.
ExitCode RunProgram(Platform& platform, const std::vector<std::string>& args);

}  // namespace vendol
