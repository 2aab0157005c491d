/*
 * Joins the coarse monotonic clock's seconds and nanoseconds into one duration, unrelated to
 * calendar time.
 */
#include "platform/coarse_clock.h"

#include <time.h>

namespace vendol {

std::chrono::nanoseconds CoarseMonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace vendol
