#pragma once
// The console the program runs with.
#include <memory>

#include "platform/terminal/console.h"

namespace vendol {

// A console for standard output: the curses backend when it is a terminal,
// otherwise headless (plain lines to standard output, the screen drawn only in memory).
std::unique_ptr<Console> MakeStandardConsole();

}  // namespace vendol
