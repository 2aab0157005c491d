#pragma once
// How long a base took, for the run summary. The log's arithmetic works on two
// date-time stamps of the wall clock; a wall clock that was set or stepped while
// the base was worked on (by the operator, a time server, a change to or from
// summer time) would make that a year, an hour too much, or less than nothing. A
// clock that cannot step tells when that happened, and how long it really was.
#include <chrono>
#include <cstdint>

#include "log/date_time.h"
#include "platform/process/clock.h"

namespace vendol {

// One reading of both clocks.
struct Moment {
  PackedDateTime stamp = 0;
  std::chrono::nanoseconds steady{0};
};

Moment MomentNow(Clock& clock);

// ElapsedSeconds of the two stamps (two-second resolution and all) while the steady
// clock agrees with them to within that resolution; otherwise the whole seconds of
// the steady clock.
int32_t BaseElapsedSeconds(const Moment& start, const Moment& end);

}  // namespace vendol
