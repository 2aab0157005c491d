// How a failure is applied to a base in one call: where its error goes among the
// base's errors, the code it records for the base, and the line it shows.
#include "core/base_failure.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vendol {
namespace {

// The base's lines the failures show, in order.
struct ShownLine {
  BaseError error;
  Activity activity;
  int32_t current;
  int32_t total;
  bool operator==(const ShownLine&) const = default;
};

class LineRecorder final : public Progress {
 public:
  void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) override {
    lines.push_back({error, activity, current, total});
  }
  void ShowBarMessage(Bar, std::string_view) override {}
  void ShowAbortHint(bool) override {}
  std::vector<ShownLine> lines;
};

struct FailureCase {
  const char* what;
  BaseError before;  // the base's first error before the failure (None: none)
  BaseFailure failure;
  BaseError firstError;
  const char* firstCause;
  BaseError secondError;
  const char* secondCause;
};

BaseFailure Read(bool early) {
  BaseFailure failure = FailureOf(BaseError::IndexDamaged, {"", "", "read"}, Activity::ReadingIndex, 3, 9);
  failure.early = early;
  return failure;
}

// Shown and coded like the others, with no error of its own recorded (as the base
// loop applies an unreadable index to a base that has an error already).
BaseFailure ReadShownOnly() {
  BaseFailure failure = Read(false);
  failure.error = BaseError::None;
  return failure;
}

const FailureCase kFailureCases[] = {
    {"next: the first error of a base without one", BaseError::None, Read(false), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"next: the second error of a base with one", BaseError::NoMemory, Read(false), BaseError::NoMemory, "before",
     BaseError::IndexDamaged, "read"},
    {"early: the first error of a base without one", BaseError::None, Read(true), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"early: replaces the first error", BaseError::NoMemory, Read(true), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"shown only: nothing recorded for a base with an error", BaseError::NoMemory, ReadShownOnly(),
     BaseError::NoMemory, "before", BaseError::None, ""},
    {"no error of the base's own", BaseError::None,
     {.code = ExitCode::BaseIoError, .activity = Activity::ReadingIndex, .current = 3, .total = 9},
     BaseError::None, "", BaseError::None, ""},
};

class BaseFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BaseFailureTest, RecordsTheErrorTheCodeAndTheLine) {
  const FailureCase& c = GetParam();
  SCOPED_TRACE(c.what);
  RunResults results;
  BaseResult& base = results.Base(2);
  if (c.before != BaseError::None) RecordBaseError(base, c.before, {"", "", "before"});
  LineRecorder progress;

  ApplyBaseFailure(results, base, progress, c.failure);

  EXPECT_EQ(base.firstError, c.firstError);
  EXPECT_EQ(base.firstCause.Text(), c.firstCause);
  EXPECT_EQ(base.secondError, c.secondError);
  EXPECT_EQ(base.secondCause.Text(), c.secondCause);
  EXPECT_EQ(base.exitCode.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(progress.lines, (std::vector<ShownLine>{{c.failure.shown, Activity::ReadingIndex, 3, 9}}));
}

INSTANTIATE_TEST_SUITE_P(Slots, BaseFailureTest, ::testing::ValuesIn(kFailureCases));

// The check shows a damaged index while the base keeps what the check found.
TEST(BaseFailureShownTest, TheErrorShownMayDifferFromTheErrorKept) {
  RunResults results;
  LineRecorder progress;
  ApplyBaseFailure(results, results.Current(), progress,
                   {.code = ExitCodeFor(BaseError::IndexDamaged),
                    .error = BaseError::InvalidIndexEntries,
                    .shown = BaseError::IndexDamaged,
                    .activity = Activity::FixingBase,
                    .current = 4,
                    .total = 10});
  EXPECT_EQ(results.Current().firstError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(progress.lines, (std::vector<ShownLine>{{BaseError::IndexDamaged, Activity::FixingBase, 4, 10}}));
}

// A base's second failure keeps the code of its first.
TEST(BaseFailureShownTest, TheBasesFirstCodeStays) {
  RunResults results;
  LineRecorder progress;
  BaseResult& base = results.Current();
  ApplyBaseFailure(results, base, progress, FailureOf(BaseError::NoMemory, {}, Activity::WritingBase, 1, 2));
  ApplyBaseFailure(results, base, progress, FailureOf(BaseError::TempFilesFailed, {}, Activity::Preparing, 0, 0));
  EXPECT_EQ(base.exitCode.Code(), ExitCode::NoMemory);
  EXPECT_EQ(results.Code(), ExitCode::NoMemory);
  EXPECT_EQ(progress.lines.size(), 2U);
}

}  // namespace
}  // namespace vendol
