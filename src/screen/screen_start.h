#pragma once
// The console made ready before the run's first line: the break key and the
// signals, then the title. The fault traps are in place before it (main).
#include "platform/console.h"

namespace vendol {

// Switches the break key off, installs the signal handlers and writes the title.
void InitScreen(Console& console);

}  // namespace vendol
