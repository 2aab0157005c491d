#pragma once
// The console made ready before the run's first line: the break key, the signals and
// fault traps, then the title.
#include "platform/console.h"

namespace vendol {

// Switches the break key off, installs the fault traps and writes the title.
void InitScreen(Console& console);

}  // namespace vendol
