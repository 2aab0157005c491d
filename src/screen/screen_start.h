#pragma once
// The run's first lines. The process handlers are in place before them
// (process_handlers.h, from main).
#include "platform/terminal/console.h"

namespace vendol {

// What the first lines are: the title row above a run, or, for --version, the
// program's name and version alone on one line ("Vendol v1.1"), for scripts to read.
enum class FirstLines { TitleRow, VersionLine };

// Writes the first lines.
void InitScreen(Console& console, FirstLines first = FirstLines::TitleRow);

}  // namespace vendol
