#pragma once
// The help text, shown when the command line asks for it or names nothing to pack.
#include "platform/terminal/console.h"

namespace vendol {

// Writes the usage text to the console as plain lines.
void ShowUsage(Console& console);

}  // namespace vendol
