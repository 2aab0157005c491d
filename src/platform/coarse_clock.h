#pragma once
// The clock that paces a run's terminal work: asking for keys and redrawing. It
// is monotonic and moves in ticks of a few milliseconds; reading it costs a
// fraction of what the fine clock does, which matters at one reading per record.
#include <chrono>

namespace vendol {

std::chrono::nanoseconds CoarseMonotonicNow();

}  // namespace vendol
