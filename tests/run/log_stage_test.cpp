/*
 * Checks the stage of a run that opens the activity log and, when a size limit is set, shrinks a
 * log that is too long. RunStage passes a path and a limit to RunLogStage; an empty result lets
 * the run go on, and an exit code ends it. Each test then compares the console output and, where
 * the stage succeeds, the file left on disk.
 */
#include "run/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "log/log_test_support.h"
#include "platform/terminal/console.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;
using fixture::FaultyFileSystem;
using fixture::FsOp;
using testing_support::kCurrentRecord;
using testing_support::kRunStart;

class LogStageTest : public ::testing::Test {
 protected:
  std::optional<ExitCode> RunStage(const std::string& logPath, uint8_t sizeKB) {
    RunOptions options;
    options.logPath = logPath;
    options.logSizeKB = sizeKB;
    return RunLogStage(options, log_, *console_);
  }

  // Order matters: members are built from top to bottom, so fs_ and clock_ must precede log_,
  // output_ must precede console_, and dir_ must precede path_.
  FaultyFileSystem fs_;
  FixedClock clock_{kRunStart};
  TempDir dir_;
  ActivityLog log_{fs_, clock_};
  std::string output_;
  std::unique_ptr<Console> console_ = MakeCapturingConsole(&output_);
  const std::string path_ = dir_.Path("pack.log");
};

TEST_F(LogStageTest, OpensTheLogQuietlyWithoutASizeLimit) {
  EXPECT_EQ(RunStage(path_, 0), std::nullopt);
  EXPECT_EQ(output_, "");
  log_.LetGo();
  EXPECT_EQ(ReadFile(path_), kCurrentRecord);
}

TEST_F(LogStageTest, LogThatCannotBeOpenedEndsWithCode4) {
  // A directory in the log's place makes opening it fail without an injected fault.
  std::filesystem::create_directory(path_);
  EXPECT_EQ(RunStage(path_, 4), ExitCode::LogOpenFailed);
  EXPECT_EQ(output_, "\nError opening log file " + path_ + ".  Program aborted!\n\n");
}

TEST_F(LogStageTest, ReductionEndsItsLine) {
  WriteFile(path_, std::string(5000, 'x') + "\r\n");
  EXPECT_EQ(RunStage(path_, 4), std::nullopt);
  EXPECT_EQ(output_, "Processing log file. . .\n");
  log_.LetGo();
  // The file starts with 5002 bytes, and the run's own record brings it to 5143 before it is
  // measured, which is over the limit of 4 KB, or 4096 bytes.
  EXPECT_NE(ReadFile(path_).find(" Shrank log from 5143 bytes to "), std::string::npos);
}

TEST_F(LogStageTest, FailedReductionEndsWithCode13) {
  WriteFile(path_, std::string(5000, 'x') + "\r\n");
  // The reduction needs a rename to finish, so failing it stops the stage after its progress line
  // is already out.
  fs_.AddFault({FsOp::Rename, "", 0, -1});
  EXPECT_EQ(RunStage(path_, 4), ExitCode::LogReduceFailed);
  EXPECT_EQ(output_, "Processing log file. . .\n\nError reducing log file size.  Program aborted!\n\n");
}

}  // namespace
}  // namespace vendol
