/*
 * Breaks the system's wall clock down into local calendar fields, to the second.
 */
#include "platform/clock.h"

#include <ctime>

namespace vendol {

DateTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  DateTime t;
  t.year = static_cast<uint16_t>(local.tm_year + 1900);
  t.month = static_cast<uint8_t>(local.tm_mon + 1);
  t.day = static_cast<uint8_t>(local.tm_mday);
  t.weekday = static_cast<uint8_t>(local.tm_wday);
  t.hour = static_cast<uint8_t>(local.tm_hour);
  t.minute = static_cast<uint8_t>(local.tm_min);
  // A leap second, which tm_sec gives as 60, becomes 59, keeping seconds within 0..59.
  t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  return t;
}

}  // namespace vendol
