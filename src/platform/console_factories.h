#pragma once
// The console backends behind MakeStandardConsole.
#include <memory>

#include "platform/console.h"

namespace vendol {

// Plain lines to `outputFd`; the full screen is kept in memory only.
std::unique_ptr<Console> MakeHeadlessConsole(int outputFd);

// Sleeps for `ms` milliseconds, also when signals arrive meanwhile.
void SleepFor(int ms);

}  // namespace vendol
