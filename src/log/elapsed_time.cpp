#include "log/elapsed_time.h"

#include <algorithm>
#include <limits>

namespace vendol {
namespace {

// The stamps keep even seconds only, so they may differ from the time that passed
// by up to two seconds either way; the two clocks are read a moment apart.
constexpr std::chrono::nanoseconds kStampResolution = std::chrono::seconds(2);
constexpr std::chrono::nanoseconds kReadingSkew = std::chrono::milliseconds(100);

}  // namespace

Moment MomentNow(Clock& clock) {
  Moment now;
  now.stamp = PackDateTime(clock.Now());
  now.steady = clock.Steady();
  return now;
}

int32_t BaseElapsedSeconds(const Moment& start, const Moment& end) {
  const int32_t stamped = ElapsedSeconds(start.stamp, end.stamp);
  const std::chrono::nanoseconds passed = end.steady - start.steady;
  const std::chrono::nanoseconds disagreement = std::chrono::seconds(stamped) - passed;
  if (std::chrono::abs(disagreement) <= kStampResolution + kReadingSkew) return stamped;
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(passed).count();
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace vendol
