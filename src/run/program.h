#pragma once
// One run from the command line to the exit code, in the program's fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vendol {

// args without the program name. Returns the exit code; the caller writes the exit line.
uint8_t RunProgram(Platform& platform, const std::vector<std::string>& args);

}  // namespace vendol
