#pragma once
// The date and time of day. Tests install a clock they can set.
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
};

class SystemClock final : public Clock {
 public:
  DateTime Now() override;  // local time
};

}  // namespace vendol
