// How a base's errors are recorded: the first error stays, later ones go to the
// second error, and an early failure always becomes the first; and the exit code
// each error records.
#include <gtest/gtest.h>

#include <utility>

#include "core/run_results.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {

// Three errors go to a base that keeps two. The middle one is overwritten together with its cause,
// so the error and the cause of a slot stay a pair.
TEST(BaseErrorTest, FirstStaysAndLaterOnesReplaceTheSecond) {
  BaseResult base;
  // Only the cause's text is filled in; with no step and no path, Text() gives back the bare word,
  // which tells the three records apart.
  RecordBaseError(base, BaseError::MessageFileDamaged, {"", "", "first"});
  RecordBaseError(base, BaseError::IndexDamaged, {"", "", "second"});
  RecordBaseError(base, BaseError::InvalidIndexEntries, {"", "", "third"});
  EXPECT_EQ(base.firstError, BaseError::MessageFileDamaged);
  EXPECT_EQ(base.firstCause.Text(), "first");
  EXPECT_EQ(base.secondError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(base.secondCause.Text(), "third");
}

// The early record takes over the first slot, error and cause together. The replaced error is not
// moved to the second slot, which is why None is expected there.
TEST(BaseErrorTest, AnEarlyFailureOnARetryReplacesTheFirstError) {
  BaseResult base;
  RecordBaseError(base, BaseError::IndexDamaged, {"", "", "read"});
  RecordEarlyBaseError(base, BaseError::TempFilesFailed, {"", "", "create"});
  EXPECT_EQ(base.firstError, BaseError::TempFilesFailed);
  EXPECT_EQ(base.firstCause.Text(), "create");
  EXPECT_EQ(base.secondError, BaseError::None);
}

// The status keeps its first note and ignores the later one. Taking the cause empties the status,
// so the second error is recorded without a cause and the same failure is not reported twice.
TEST(BaseErrorTest, TheFirstFileFailureIsTakenOnce) {
  IoStatus io;
  io.Note("write", "MSGS/TRADE.BRD", 0, "disk full");
  io.Note("close", "MSGS/TRADE.BRD", 0, "later");
  ASSERT_TRUE(io.HasCause());
  BaseResult base;
  RecordBaseError(base, BaseError::MessageFileDamaged, io.TakeCause());
  RecordBaseError(base, BaseError::IndexDamaged, io.TakeCause());
  // Text() puts the path before the step, the reverse of the order in which Note takes them.
  EXPECT_EQ(base.firstCause.Text(), "MSGS/TRADE.BRD: write: disk full");
  EXPECT_TRUE(base.secondCause.empty());
}

// Each group keeps its own failures: what one base's files or the log left behind
// is never reported against another.
TEST(BaseErrorTest, FailuresStayWithTheirGroup) {
  IoStatus base, log;
  log.Note("write", "/bbs/PACK.LOG", 28);
  EXPECT_FALSE(base.HasCause());
  EXPECT_TRUE(base.TakeCause().empty());
  // No text is passed here, so the cause takes the system's wording for error 2, which is ENOENT
  // on Linux.
  base.Note("stat", "MSGS/A.MIX", 2);
  EXPECT_TRUE(base.HasCause()) << "a noted cause is kept until taken";
  EXPECT_EQ(base.TakeCause().Text(), "MSGS/A.MIX: stat: No such file or directory");
  EXPECT_TRUE(log.HasCause());
  EXPECT_TRUE(log.HasCause()) << "asking does not take the cause";
  // Forget drops the cause without handing it out, so the take that follows finds nothing.
  log.Forget();
  EXPECT_TRUE(log.TakeCause().empty());
}

// AlreadyPacked and CloseFailed give Ok, as None does, so recording them does not make the run a
// failed one. An error added to the enum is checked only once it has a row here.
TEST(BaseErrorTest, EachErrorRecordsItsExitCode) {
  const std::pair<BaseError, ExitCode> cases[] = {
      {BaseError::None, ExitCode::Ok},
      {BaseError::FilesNotFound, ExitCode::FilesNotFound},
      {BaseError::NoDiskSpace, ExitCode::NoDiskSpace},
      {BaseError::NoMemory, ExitCode::NoMemory},
      {BaseError::InvalidIndexEntries, ExitCode::BaseIoError},
      {BaseError::IndexDamaged, ExitCode::BaseIoError},
      {BaseError::MessageFileDamaged, ExitCode::BaseIoError},
      {BaseError::TempFilesFailed, ExitCode::OpenFailed},
      {BaseError::AlreadyPacked, ExitCode::Ok},
      {BaseError::CloseFailed, ExitCode::Ok},
      {BaseError::BaseInUse, ExitCode::OpenFailed},
  };
  for (const auto& [error, code] : cases) {
    // The error's text is added to a failed check, since the loop would otherwise not say which
    // row it was on.
    EXPECT_EQ(ExitCodeFor(error), code) << BaseErrorText(error);
  }
}

}  // namespace
}  // namespace vendol
