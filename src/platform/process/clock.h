#pragma once
// Time as the run sees it: the date and time of day for the log (tests install a
// clock they can set), the monotonic clock that paces the terminal work, and
// waiting a while.
#include <chrono>
#include <cstdint>

namespace vendol {

struct DateTime {
  uint16_t year = 1980;
  uint8_t month = 1;    // 1..12
  uint8_t day = 1;      // 1..31
  uint8_t weekday = 0;  // 0 = Sunday
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // Time since some fixed moment, on a clock that is never set nor stepped (the
  // wall clock may be: by the operator, by a time server, at a change to or from
  // summer time), for telling how long something took.
  virtual std::chrono::nanoseconds Steady() = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() override;  // local time
  // Counts a suspended machine's sleep too, as the wall clock does.
  std::chrono::nanoseconds Steady() override;
};

// The clock that paces a run's terminal work: asking for keys and redrawing. It
// is monotonic and moves in ticks of a few milliseconds; reading it costs a
// fraction of what the fine clock does, which matters at one reading per record.
std::chrono::nanoseconds CoarseMonotonicNow();

// Sleeps for `ms` milliseconds, also when signals arrive meanwhile.
void SleepFor(int ms);

}  // namespace vendol
