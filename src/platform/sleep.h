#pragma once
// Waiting a while.

namespace vendol {

// Sleeps for `ms` milliseconds, also when signals arrive meanwhile.
void SleepFor(int ms);

}  // namespace vendol
