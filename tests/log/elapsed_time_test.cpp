// How long a base took when the wall clock ran on, and when it was set or stepped
// while the base was worked on: `before` is what the stamps' arithmetic alone
// gives (a negative time writes no "Took" line), `after` what the summary reports.
#include "log/elapsed_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vendol {
namespace {

using std::chrono::milliseconds;

struct ElapsedCase {
  const char* name;
  DateTime start;
  DateTime end;         // as the wall clock showed it
  milliseconds passed;  // on the clock that cannot step
  int32_t before;
  int32_t after;
};

class ElapsedTimeTest : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedTimeTest, TakesTheStampsUnlessTheWallClockStepped) {
  const ElapsedCase& c = GetParam();
  const Moment start{PackDateTime(c.start), std::chrono::hours(5)};
  const Moment end{PackDateTime(c.end), start.steady + c.passed};
  EXPECT_EQ(ElapsedSeconds(start.stamp, end.stamp), c.before);
  EXPECT_EQ(BaseElapsedSeconds(start, end), c.after);
}

// A year of 365 days less 20 seconds: "Took 525599:40 minutes."
constexpr int32_t kYearLess20 = 365 * 86400 - 20;

INSTANTIATE_TEST_SUITE_P(
    Clocks, ElapsedTimeTest,
    ::testing::Values(
        ElapsedCase{"Ordinary", {1995, 3, 8, 3, 21, 5, 0}, {1995, 3, 8, 3, 21, 7, 10}, milliseconds(130400), 130, 130},
        // The stamps' two-second resolution stays.
        ElapsedCase{"OneSecond", {1995, 3, 8, 3, 21, 5, 1}, {1995, 3, 8, 3, 21, 5, 2}, milliseconds(1000), 2, 2},
        ElapsedCase{"PastMidnight", {1995, 3, 8, 3, 23, 59, 58}, {1995, 3, 9, 4, 0, 0, 2}, milliseconds(4000), 4, 4},
        ElapsedCase{"PastNewYear", {1995, 12, 31, 0, 23, 0, 0}, {1996, 1, 1, 1, 1, 0, 0}, milliseconds(7200000), 7200,
                    7200},
        // A clock put right by a second and a half is within the stamps' resolution.
        ElapsedCase{"SmallCorrection", {1995, 3, 8, 3, 10, 0, 0}, {1995, 3, 8, 3, 10, 0, 10}, milliseconds(11500), 10,
                    10},
        // Set back a minute, 40 seconds into a base.
        ElapsedCase{"BackAcrossMidnight", {1995, 3, 9, 4, 0, 0, 10}, {1995, 3, 8, 3, 23, 59, 50}, milliseconds(40000),
                    kYearLess20, 40},
        ElapsedCase{"BackAcrossTheYear", {1996, 1, 1, 1, 0, 0, 10}, {1995, 12, 31, 0, 23, 59, 50},
                    milliseconds(40000), kYearLess20, 40},
        // Summer time begins: 01:59:59 is followed by 03:00:00, 12 seconds in.
        ElapsedCase{"SpringForward", {1995, 3, 26, 0, 1, 59, 55}, {1995, 3, 26, 0, 3, 0, 7}, milliseconds(12000),
                    3612, 12},
        // Summer time ends: 02:59:59 is followed by 02:00:00.
        ElapsedCase{"BackWithinADay", {1995, 10, 29, 0, 2, 59, 50}, {1995, 10, 29, 0, 2, 0, 2}, milliseconds(12000),
                    -3588, 12},
        ElapsedCase{"ForwardWithinADay", {1995, 3, 8, 3, 10, 0, 0}, {1995, 3, 8, 3, 10, 30, 0}, milliseconds(600000),
                    1800, 600}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
