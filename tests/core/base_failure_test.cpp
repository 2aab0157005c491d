// How a failure is applied to a base in one call: where its error goes among the
// base's errors, the code it records for the base, and the line it shows.
#include "core/base_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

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
  // Lets a test compare the whole vector of lines at once, which also checks their number and
  // order.
  bool operator==(const ShownLine&) const = default;
};

// Takes the place of the display: it keeps the activity lines in the order they were shown and
// ignores bar messages and abort hints, which these tests do not look at.
class LineRecorder final : public Progress {
 public:
  void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) override {
    lines.push_back({error, activity, current, total});
  }
  void ShowBarMessage(Bar, std::string_view) override {}
  void ShowAbortHint(bool) override {}
  std::vector<ShownLine> lines;
};

// One row holds the base's error beforehand, the failure to apply, and what both error slots must
// hold afterwards. The exit code and the line's numbers are no columns, because the test expects
// the same ones for each row; a new row must therefore use BaseIoError, ReadingIndex, 3 and 9.
struct FailureCase {
  const char* what;
  BaseError before;  // the base's first error before the failure (None: none)
  BaseFailure failure;
  BaseError firstError;
  const char* firstCause;
  BaseError secondError;
  const char* secondCause;
};

// Builds the failure that the rows share, an index that could not be read at entry 3 of 9, so that
// only the slot differs between them. The cause "read" can be told from "before", the cause of the
// error a row starts with.
BaseFailure Read(ErrorSlot slot) {
  BaseFailure failure = FailureOf(BaseError::IndexDamaged, {"", "", "read"}, Activity::ReadingIndex, 3, 9);
  failure.slot = slot;
  return failure;
}
constexpr ErrorSlot kNext = ErrorSlot::Next, kEarly = ErrorSlot::Early;
// Shown and coded like the others, its error recorded only by a base without one
// (an unreadable index).
constexpr ErrorSlot kFirstOnly = ErrorSlot::FirstUnlessRecorded;

// Each slot is tried on a base without an error and on one that already has NoMemory. The last row
// sets no error, so both slots must stay empty, although its exit code and its line still have to
// arrive.
const FailureCase kFailureCases[] = {
    {"next: the first error of a base without one", BaseError::None, Read(kNext), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"next: the second error of a base with one", BaseError::NoMemory, Read(kNext), BaseError::NoMemory, "before",
     BaseError::IndexDamaged, "read"},
    {"early: the first error of a base without one", BaseError::None, Read(kEarly), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"early: replaces the first error", BaseError::NoMemory, Read(kEarly), BaseError::IndexDamaged, "read",
     BaseError::None, ""},
    {"first unless recorded: the first error of a base without one", BaseError::None, Read(kFirstOnly),
     BaseError::IndexDamaged, "read", BaseError::None, ""},
    {"first unless recorded: shown only, nothing recorded for a base with an error", BaseError::NoMemory, Read(kFirstOnly),
     BaseError::NoMemory, "before", BaseError::None, ""},
    {"no error of the base's own", BaseError::None,
     {.code = ExitCode::BaseIoError, .activity = Activity::ReadingIndex, .current = 3, .total = 9},
     BaseError::None, "", BaseError::None, ""},
};

// Adds nothing of its own; it ties the parameter type to the suite name that TEST_P and the
// instantiation use.
class BaseFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BaseFailureTest, RecordsTheErrorTheCodeAndTheLine) {
  const FailureCase& c = GetParam();
  // Names the row in a failed check, since the generated test names carry only an index.
  SCOPED_TRACE(c.what);
  RunResults results;
  BaseResult& base = results.Base(2);
  // This records the error without an exit code. Rows that start with NoMemory can therefore still
  // expect BaseIoError below, as the applied failure is the first to set the base's code.
  if (c.before != BaseError::None) RecordBaseError(base, c.before, {"", "", "before"});
  LineRecorder progress;

  ApplyBaseFailure(results, base, progress, c.failure);

  EXPECT_EQ(base.firstError, c.firstError);
  EXPECT_EQ(base.firstCause.Text(), c.firstCause);
  EXPECT_EQ(base.secondError, c.secondError);
  EXPECT_EQ(base.secondCause.Text(), c.secondCause);
  EXPECT_EQ(base.exitCode.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  // The expected error comes from the row itself, because the last row sets neither an error nor a
  // shown one and its line carries the field's default.
  EXPECT_EQ(progress.lines, (std::vector<ShownLine>{{c.failure.shown, Activity::ReadingIndex, 3, 9}}));
}

INSTANTIATE_TEST_SUITE_P(Slots, BaseFailureTest, ::testing::ValuesIn(kFailureCases));

// The check shows a damaged index while the base keeps what the check found.
TEST(BaseFailureShownTest, TheErrorShownMayDifferFromTheErrorKept) {
  RunResults results;
  LineRecorder progress;
  // Filled in field by field because FailureOf takes a single error, while here the error kept and
  // the error shown differ. The base must keep InvalidIndexEntries, and the line must show
  // IndexDamaged.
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
  // The two failures have different exit codes, NoMemory and OpenFailed, so the checks can tell
  // which one was kept. Both lines are still shown: keeping the first code does not silence the
  // second failure.
  ApplyBaseFailure(results, base, progress, FailureOf(BaseError::NoMemory, {}, Activity::WritingBase, 1, 2));
  ApplyBaseFailure(results, base, progress, FailureOf(BaseError::TempFilesFailed, {}, Activity::Preparing, 0, 0));
  EXPECT_EQ(base.exitCode.Code(), ExitCode::NoMemory);
  EXPECT_EQ(results.Code(), ExitCode::NoMemory);
  EXPECT_EQ(progress.lines.size(), 2U);
}

// What follows from a report's failure is applied with it, and a base given up
// after an unreadable index records the error once more, shown nowhere.
TEST(BaseReportTest, CountsFollowFromTheFailure) {
  RunResults results;
  LineRecorder progress;
  BaseResult& base = results.Current();
  // Set to a value that no report here carries, so the check after the first report can tell that
  // the count was left alone.
  base.removedCount = 7;
  BaseReport early;
  early.failure = FailureOf(BaseError::TempFilesFailed, {}, Activity::Preparing, 0, 0);
  early.failure->slot = ErrorSlot::Early;
  ApplyBaseReport(results, base, progress, early);
  EXPECT_EQ(base.writtenCount, kNoCount);
  EXPECT_EQ(base.removedCount, 7);

  BaseReport memory;
  // The report says 12 were removed, yet the base must end with -1: with a NoMemory failure the
  // reported number is not kept, while the written count of 40 is.
  memory.removed = 12;
  memory.written = 40;
  memory.failure = FailureOf(BaseError::NoMemory, {}, Activity::WritingBase, 3, 40);
  memory.failure->slot = ErrorSlot::Early;
  ApplyBaseReport(results, base, progress, memory);
  EXPECT_EQ(base.writtenCount, 40);
  EXPECT_EQ(base.removedCount, -1);
}

TEST(BaseReportTest, GivenUpAfterAnUnreadableIndexTheErrorIsRecordedOnceMore) {
  RunResults results;
  LineRecorder progress;
  BaseResult& base = results.Current();
  BaseReport unreadable;
  // The base has no error yet, so with this slot the failure becomes its first error and shows the
  // one line expected at the end.
  unreadable.failure = Read(kFirstOnly);
  ApplyBaseReport(results, base, progress, unreadable);
  // GivenUpAfter makes a second report out of the first. Applied after it, that report puts the
  // same error and cause in the second slot but adds no line, so two records stand against a
  // single line shown.
  ApplyBaseReport(results, base, progress, GivenUpAfter(unreadable));
  EXPECT_EQ(base.firstError, BaseError::IndexDamaged);
  EXPECT_EQ(base.secondError, BaseError::IndexDamaged);
  EXPECT_EQ(base.secondCause.Text(), "read");
  EXPECT_EQ(base.writtenCount, kNoCount);
  EXPECT_EQ(progress.lines, (std::vector<ShownLine>{{BaseError::IndexDamaged, Activity::ReadingIndex, 3, 9}}));
}

// Both flags are set and no failure is. The line for the close must come first, with zeros for its
// numbers; the line for the packed base follows and uses the written count for both, giving 5 of
// 5. Neither changes the run's code from Ok.
TEST(BaseReportTest, AFailedCloseIsShownBeforeTheRest) {
  RunResults results;
  LineRecorder progress;
  BaseReport report;
  report.closeFailed = true;
  report.alreadyPacked = true;
  report.written = 5;
  ApplyBaseReport(results, results.Current(), progress, report);
  EXPECT_EQ(progress.lines, (std::vector<ShownLine>{{BaseError::CloseFailed, Activity::CloseFailed, 0, 0},
                                                    {BaseError::AlreadyPacked, Activity::ProcessingIndex, 5, 5}}));
  EXPECT_EQ(results.Code(), ExitCode::Ok);
}

// Whether the next run mends a failure follows from what the failing step acted on,
// the host's trouble in its cause and what it left, as the step knows them.
struct MendCase {
  // One row gives the error, what the step acted on, the system's error number (0 for none), the
  // state the base was left in, and the Mend that must follow from them.
  const char* what;
  BaseError error;
  FailedOn on;
  int errorNumber;
  BaseLeft left;
  Mend mend;
};

// No single column decides the result. EIO on the base's bytes gives NotItself when the base is as
// it was, but NextRun when a replace was left halfway. Opening a base file gives NextRun for
// EMFILE and AfterAccess for EACCES. MessageFileDamaged gives NextRun for a new file and NotItself
// when nothing is named. When a rule changes, look for the rows that share a value with it.
const MendCase kMendCases[] = {
    {"a read of the base's bytes", BaseError::IndexDamaged, FailedOn::BaseBytes, EIO, BaseLeft::AsItWas,
     Mend::NotItself},
    {"a write of a temporary file", BaseError::MessageFileDamaged, FailedOn::NewFile, ENOSPC, BaseLeft::AsItWas,
     Mend::NextRun},
    {"a swap, with no trouble of the host's", BaseError::IndexDamaged, FailedOn::PuttingInPlace, 0,
     BaseLeft::AsItWas, Mend::NextRun},
    {"an open of a base file for open files", BaseError::TempFilesFailed, FailedOn::OpeningBase, EMFILE,
     BaseLeft::AsItWas, Mend::NextRun},
    {"an open of a base file refused", BaseError::TempFilesFailed, FailedOn::OpeningBase, EACCES, BaseLeft::AsItWas,
     Mend::AfterAccess},
    {"a replace left halfway", BaseError::MessageFileDamaged, FailedOn::BaseBytes, EIO, BaseLeft::HalfReplaced,
     Mend::NextRun},
    {"a base held by a node", BaseError::BaseInUse, FailedOn::OpeningBase, 0, BaseLeft::AsItWas, Mend::LaterRun},
    {"memory", BaseError::NoMemory, FailedOn::Nothing, 0, BaseLeft::AsItWas, Mend::AfterMemory},
    {"room", BaseError::NoDiskSpace, FailedOn::Nothing, 0, BaseLeft::AsItWas, Mend::AfterRoom},
    {"no file named", BaseError::MessageFileDamaged, FailedOn::Nothing, 0, BaseLeft::AsItWas, Mend::NotItself},
};

class MendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(MendTest, FollowsFromWhatTheStepActedOn) {
  const MendCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // A row with number 0 gets a fixed text, so ErrorText is asked only about real error numbers.
  const IoCause cause{"step", "/m/FILE", c.errorNumber != 0 ? ErrorText(c.errorNumber) : "why", c.errorNumber};
  // The same answer is checked at three stages: from MendOf itself, in the failure that FailureOf
  // builds, and in what the base keeps once the failure is applied. The first check to fail shows
  // the stage at which the value went wrong.
  EXPECT_EQ(MendOf(c.error, c.on, cause, c.left), c.mend);
  const BaseFailure failure = FailureOf(c.error, cause, Activity::WritingBase, 1, 2, c.on, c.left);
  EXPECT_EQ(failure.about.mend, c.mend);
  RunResults results;
  LineRecorder progress;
  ApplyBaseFailure(results, results.Current(), progress, failure);
  // The results are new for each row, so the failure becomes the base's first error and firstAbout
  // is the place to look.
  EXPECT_EQ(results.Current().firstAbout.on, c.on);
  EXPECT_EQ(results.Current().firstAbout.mend, c.mend);
}

INSTANTIATE_TEST_SUITE_P(Mends, MendTest, ::testing::ValuesIn(kMendCases));

}  // namespace
}  // namespace vendol
