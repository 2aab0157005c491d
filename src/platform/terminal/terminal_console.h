#pragma once
// The console that draws the full screen on a terminal.
#include <memory>

#include "platform/terminal/console.h"

namespace vendol {

// The curses backend on a terminal given by its descriptors (for example one side of
// a pseudo-terminal). termName: the terminal type; nullptr takes TERM. If the type
// is unknown, the full screen is kept in memory only.
std::unique_ptr<Console> MakeTerminalConsole(int inputFd, int outputFd,
                                             const char* termName = nullptr);

}  // namespace vendol
