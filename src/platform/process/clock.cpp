/*
 * Reads the system's clocks, as local calendar fields or as a duration since a fixed point, and
 * sleeps for whole milliseconds.
 */
#include "platform/process/clock.h"

#include <time.h>

#include <cerrno>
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
  // A leap second can be given as 60; it is held at 59, so the field stays within 0 to 59.
  t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  return t;
}

namespace {

std::chrono::nanoseconds Reading(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::chrono::nanoseconds SystemClock::Steady() { return Reading(CLOCK_BOOTTIME); }

std::chrono::nanoseconds CoarseMonotonicNow() { return Reading(CLOCK_MONOTONIC_COARSE); }

void SleepFor(int ms) {
  if (ms <= 0) return;
  // 1500 ms become 1 s and 500000000 ns, as the nanosecond part must stay below one second.
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted sleep stores the time left in left, so the next round waits only for the rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace vendol
