#pragma once
// The console made ready before the run's first line: the break key and the
// signals, then the title. The fault traps are in place before it (main).
#include "platform/console.h"

namespace vendol {

// What the first lines are: the title row above a run, or, for --version, the
// program's name and version alone on one line ("Vendol v1.1"), for scripts to read.
enum class FirstLines { TitleRow, VersionLine };

// Switches the break key off, installs the signal handlers, then
// writes the first lines.
void InitScreen(Console& console, FirstLines first = FirstLines::TitleRow);

}  // namespace vendol
