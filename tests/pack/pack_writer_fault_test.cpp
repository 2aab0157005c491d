// The writers when the file system fails under them, through a file system that
// fails chosen operations.
#include <gtest/gtest.h>

#include <string>

#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/pack_harness.h"
#include "pack/pack_session.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {

using packtest::HarnessOptions;
using packtest::PackHarness;
using fixture::Base;
using fixture::FaultRule;
using fixture::FaultyFileSystem;
using fixture::FsOp;

Base SmallBase(fixture::Placement placement = fixture::Placement::Reversed) {
  Base base;
  base.fileName = "FAULTS";
  base.placement = placement;
  for (int i = 0; i < 7; ++i) {
    fixture::Message m;
    m.text = std::string(static_cast<size_t>(50 * i), static_cast<char>('0' + i));
    m.status = i == 1 ? fixture::kDeleted : 0;
    m.refIndex = static_cast<int16_t>(i == 5 ? 1 : -1);
    base.messages.push_back(m);
  }
  return base;
}

struct WriteFailureCase {
  const char* name;
  FaultRule rule;
  BaseError expected;
  FailedOn on;  // what the failure says its step acted on
};

class WriteFailureTest : public ::testing::TestWithParam<std::tuple<WriteFailureCase, bool>> {};

TEST_P(WriteFailureTest, FailsTheBaseWithTheCodeOfTheFileThatFailed) {
  const auto& [failure, lean] = GetParam();
  FaultyFileSystem fs;
  PackHarness harness(SmallBase(), HarnessOptions{.fs = &fs});
  ASSERT_TRUE(harness.Process());
  const std::string index = fixture::ReadFile(harness.IndexPath());
  const std::string text = fixture::ReadFile(harness.TextPath());
  fs.AddFault(failure.rule);
  EXPECT_FALSE(lean ? harness.WriteLean() : harness.WriteFast());
  EXPECT_GE(fs.InjectedFailures(), 1);
  EXPECT_EQ(harness.result().firstError, failure.expected);
  EXPECT_EQ(harness.result().secondError, BaseError::None);
  EXPECT_EQ(harness.result().firstAbout.on, failure.on);
  EXPECT_EQ(harness.results().Code(), ExitCode::BaseIoError);
  EXPECT_EQ(harness.view().LastError(), BaseErrorText(failure.expected));
  EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
  EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
  EXPECT_TRUE(fixture::ReadFile(harness.IndexPath()) == index);
  EXPECT_TRUE(fixture::ReadFile(harness.TextPath()) == text);
  EXPECT_TRUE(harness.table().Empty());
  EXPECT_FALSE(harness.files().io.HasCause());
}

const WriteFailureCase kCases[] = {
    {"AppendToNewIndex", {FsOp::Write, "TEMP$$$$.IDX", 0, -1}, BaseError::IndexDamaged, FailedOn::NewFile},
    {"AppendToNewMessageFile", {FsOp::Write, "TEMP$$$$.MSG", 0, -1}, BaseError::MessageFileDamaged,
     FailedOn::NewFile},
    {"ReadOldMessageFile", {FsOp::Read, "FAULTS.BRD", 0, 1}, BaseError::MessageFileDamaged, FailedOn::BaseBytes},
    // Space set aside for the new message file: a full disk there is its write's failure,
    // and so is a failed cut of what was set aside past its end; the old file's size,
    // which the space is measured by, is the old file's.
    {"SetSpaceAsideForNewMessageFile", {FsOp::Preallocate, "TEMP$$$$.MSG", 0, -1}, BaseError::MessageFileDamaged,
     FailedOn::NewFile},
    {"CutSpaceLeftOverPastItsEnd", {FsOp::Truncate, "TEMP$$$$.MSG", 0, -1}, BaseError::MessageFileDamaged,
     FailedOn::NewFile},
    {"SizeOfTheOldMessageFile", {FsOp::Size, "FAULTS.BRD", 0, -1}, BaseError::MessageFileDamaged,
     FailedOn::BaseBytes},
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<WriteFailureCase, bool>>& param) {
  return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Lean" : "Fast");
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailureTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         CaseName);

// A base that already failed once (and was repaired) keeps its first error; the
// writer's code goes to the second, IndexDamaged in place of MessageFileDamaged
// there too. An exit code already recorded stays.
TEST(WriteFailureHistoryTest, SecondFailureOfABaseGoesToItsSecondError) {
  FaultyFileSystem fs;
  PackHarness harness(SmallBase(), HarnessOptions{.fs = &fs});
  ASSERT_TRUE(harness.Process());
  harness.result().firstError = BaseError::InvalidIndexEntries;
  harness.results().RecordBaseCode(harness.result(), ExitCode::NoDiskSpace);
  fs.AddFault({FsOp::Write, "TEMP$$$$.IDX", 0, -1});
  EXPECT_FALSE(harness.WriteFast());
  EXPECT_EQ(harness.result().firstError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(harness.result().secondError, BaseError::IndexDamaged);
  EXPECT_EQ(harness.results().Code(), ExitCode::NoDiskSpace);
}

// Fails the 1st, 2nd, 3rd ... file operation of a pack in turn, until the pack runs
// through. Each run either writes the whole packed base or fails it cleanly.
// Packed, the messages after the first lie back to back, and the fast writer reads
// them as one run.
TEST(WriteFailureLoopTest, EveryFailurePointLeavesTheBaseWholeOrPacked) {
  for (const auto placement : {fixture::Placement::Reversed, fixture::Placement::Packed}) {
    const fixture::PackedBytes expected = fixture::ExpectedPack(SmallBase(placement));
    for (bool lean : {true, false}) {
      for (long k = 1;; ++k) {
        SCOPED_TRACE(std::string(lean ? "lean" : "fast") + " failing operation " + std::to_string(k));
        FaultyFileSystem fs;
        PackHarness harness(SmallBase(placement), HarnessOptions{.fs = &fs});
        ASSERT_TRUE(harness.Process());
        fs.FailNthOperation(k);
        const bool ok = lean ? harness.WriteLean() : harness.WriteFast();
        EXPECT_FALSE(harness.files().io.HasCause());
        const bool injected = fs.InjectedFailures() > 0;
        fs.ClearFaults();
        if (!injected) {
          ASSERT_TRUE(ok);
          harness.CloseFiles();
          EXPECT_TRUE(harness.TempIndex() == expected.index);
          EXPECT_TRUE(harness.TempText() == expected.text);
          EXPECT_GT(k, 2);
          break;
        }
        ASSERT_FALSE(ok);
        EXPECT_EQ(harness.results().Code(), ExitCode::BaseIoError);
        const BaseError error = harness.result().firstError;
        EXPECT_TRUE(error == BaseError::IndexDamaged || error == BaseError::MessageFileDamaged);
        EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
        EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
        ASSERT_LT(k, 1000);
      }
    }
  }
}

// Reads of the old message file that fail or stop short inside a run of messages
// that lie back to back (the second to the last of the packed small base; the
// fifth message's header lies at bytes 1676 to 2019, its text up to 2219). The
// lean writer reads the small file in one block, so only the bad spots reach it;
// the fast writer reads the first message, then the run.
TEST(WriteFailureInARunTest, FailsTheBaseAndLeavesItAsItWas) {
  struct Case {
    FaultRule rule;
    bool lean;
  };
  const Case cases[] = {
      {{FsOp::Read, "FAULTS.BRD", 1, 1}, false},
      {{.op = FsOp::Read, .failReadsAtOffset = 1800}, false},
      {{.op = FsOp::Read, .failReadsAtOffset = 2100}, false},
      {{.op = FsOp::Read, .failReadsAtOffset = 1800}, true},
      {{.op = FsOp::Read, .failReadsAtOffset = 2100}, true},
  };
  for (const auto& [rule, lean] : cases) {
    SCOPED_TRACE(std::string(lean ? "lean" : "fast") + " rule skip " + std::to_string(rule.skip) + " spot " +
                 std::to_string(rule.failReadsAtOffset.value_or(-1)));
    FaultyFileSystem fs;
    PackHarness harness(SmallBase(fixture::Placement::Packed), HarnessOptions{.fs = &fs});
    ASSERT_TRUE(harness.Process());
    const std::string index = fixture::ReadFile(harness.IndexPath());
    const std::string text = fixture::ReadFile(harness.TextPath());
    fs.AddFault(rule);
    EXPECT_FALSE(lean ? harness.WriteLean() : harness.WriteFast());
    EXPECT_GE(fs.InjectedFailures(), 1);
    EXPECT_EQ(harness.result().firstError, BaseError::MessageFileDamaged);
    EXPECT_EQ(harness.results().Code(), ExitCode::BaseIoError);
    EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
    EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
    EXPECT_TRUE(fixture::ReadFile(harness.IndexPath()) == index);
    EXPECT_TRUE(fixture::ReadFile(harness.TextPath()) == text);
    EXPECT_FALSE(harness.files().io.HasCause());
  }
}

TEST(DiscardTempFilesTest, ClosesAllFourAndDeletesTheTemporaryFiles) {
  PackHarness harness(SmallBase());
  EXPECT_TRUE(DiscardTempFiles(harness.context()));
  EXPECT_FALSE(harness.files().index.IsOpen() || harness.files().text.IsOpen());
  EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
  EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
  EXPECT_TRUE(fixture::FileExists(harness.IndexPath()));
  EXPECT_NE(harness.view().LastError(), "Unable to close data files.");
}

TEST(DiscardTempFilesTest, AFailingStepIsShownAndTheOthersStillRun) {
  for (FaultRule rule : {FaultRule{FsOp::Close, "FAULTS.MIX"}, FaultRule{FsOp::Remove, "TEMP$$$$.IDX"}}) {
    FaultyFileSystem fs;
    PackHarness harness(SmallBase(), HarnessOptions{.fs = &fs});
    fs.AddFault(rule);
    EXPECT_FALSE(harness.Discard());
    EXPECT_EQ(harness.view().LastError(), "Unable to close data files.");
    EXPECT_EQ(harness.view().Activity(), "Unable to close data files.");
    EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
    EXPECT_FALSE(harness.files().tempText.IsOpen());
    EXPECT_EQ(harness.result().firstError, BaseError::None);
    EXPECT_EQ(harness.results().Code(), ExitCode::Ok);
  }
}

}  // namespace
}  // namespace vendol
