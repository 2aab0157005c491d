#include "log/log_reducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "log/log_test_support.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::FileExists;
using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;
using fixture::FaultyFileSystem;
using fixture::FsOp;
using testing_support::kCurrentRecord;
using testing_support::kRunEnd;
using testing_support::kRunStart;
using testing_support::kSeparatorLine;
namespace stdfs = std::filesystem;

// Filler lines ended by CR LF, exactly `bytes` long (never 1).
std::string Filler(size_t bytes, char fill) {
  std::string text;
  while (bytes > 0) {
    size_t length = std::min<size_t>(60, bytes);
    if (bytes - length == 1) length = 59;
    text += std::string(length - 2, fill) + "\r\n";
    bytes -= length;
  }
  return text;
}

// An old run record of exactly `bytes` bytes.
std::string Record(size_t bytes, char fill) { return kSeparatorLine + Filler(bytes - kSeparatorLine.size(), fill); }

class ReducerTest : public ::testing::Test {
 protected:
  // Writes `before` as the log and opens it, which appends the current record.
  void OpenWith(const std::string& before) {
    WriteFile(path_, before);
    ASSERT_TRUE(log_.Open("Vendol v1.1", path_));
  }
  std::string CloseAndRead() {
    log_.LetGo();
    return ReadFile(path_);
  }

  PosixFileSystem fs_;
  FixedClock clock_{kRunStart};
  TempDir dir_;
  ActivityLog log_{fs_, clock_};
  const std::string path_ = dir_.Path("pack.log");
  const std::string tempPath_ = dir_.Path("LOGSIZE.$$$");
};

struct ReduceCase {
  const char* name;
  std::string before;  // the log ahead of the current run's record
  std::string kept;    // what remains of it
  std::string report;
};

class ReduceCaseTest : public ReducerTest, public ::testing::WithParamInterface<ReduceCase> {};

TEST_P(ReduceCaseTest, KeepsWholeRecordsAndReportsTheSizes) {
  OpenWith(GetParam().before);
  ASSERT_TRUE(ReduceLogSize(log_, 4));
  log_.WriteLine("next");  // the log is open for appending again
  EXPECT_EQ(CloseAndRead(), GetParam().kept + kCurrentRecord + GetParam().report + "\r\n" + " next\r\n");
  EXPECT_FALSE(FileExists(tempPath_));
  EXPECT_FALSE(log_.Io().HasCause());
}

INSTANTIATE_TEST_SUITE_P(
    FourKilobytes, ReduceCaseTest,
    ::testing::Values(
        // 9000 bytes: at least 5404 bytes are skipped, so the third record is the first kept.
        ReduceCase{"NineThousandBytes", Record(4000, 'a') + Record(1850, 'b') + Record(3009, 'c'),
                   Record(3009, 'c'), " Shrank log from 9000 bytes to 3333 bytes."},
        // 3040 bytes to skip: the separator after 3000 bytes of lines completes the count
        // and is dropped with its record.
        ReduceCase{"SeparatorCompletesTheSkip", Filler(3000, 'x') + Record(1500, 'b') + Record(1995, 'c'),
                   Record(1995, 'c'), " Shrank log from 6636 bytes to 2319 bytes."},
        // 3000 bytes to skip: the skip ends right before a separator, which is kept.
        ReduceCase{"SkipEndsBeforeASeparator", Filler(3000, 'x') + Record(1500, 'b') + Record(1955, 'c'),
                   Record(1500, 'b') + Record(1955, 'c'), " Shrank log from 6596 bytes to 3779 bytes."},
        ReduceCase{"OnlyTheCurrentRecordRemains", Filler(5000, 'x'), "",
                   " Shrank log from 5141 bytes to 323 bytes."},
        ReduceCase{"LongLineIsCutTo255", Record(5000, 'a') + kSeparatorLine + std::string(300, 'z') + "\r\n",
                   kSeparatorLine + std::string(255, 'z') + "\r\n", " Shrank log from 5524 bytes to 661 bytes."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReducerTest, NothingKeptStartsAFreshRecord) {
  // Lines of 1000 characters count as 255 each, so the skip runs to the end.
  std::string before;
  for (int i = 0; i < 8; ++i) before += std::string(1000, 'w') + "\r\n";
  OpenWith(before + std::string(841, 'w') + "\r\n");
  clock_.Set(kRunEnd);
  ASSERT_TRUE(ReduceLogSize(log_, 4));
  EXPECT_EQ(CloseAndRead(), kSeparatorLine + "Initializing Vendol v1.1 on Wed, Mar 08, 1995, at 09:07 PM\r\n" +
                                " Shrank log from 9000 bytes to 180 bytes.\r\n");
}

class LimitTest : public ReducerTest, public ::testing::WithParamInterface<int> {};

TEST_P(LimitTest, LogAtTheLimitIsUntouched) {
  const size_t limit = static_cast<size_t>(GetParam()) * 1024;
  const std::string before = Filler(limit - kCurrentRecord.size(), 'x');
  OpenWith(before);
  ASSERT_TRUE(ReduceLogSize(log_, static_cast<uint8_t>(GetParam())));
  log_.WriteLine("next");
  EXPECT_EQ(CloseAndRead(), before + kCurrentRecord + " next\r\n");
  EXPECT_FALSE(FileExists(tempPath_));
}

TEST_P(LimitTest, OneByteOverTheLimitIsReduced) {
  const size_t limit = static_cast<size_t>(GetParam()) * 1024;
  OpenWith(Filler(limit + 1 - kCurrentRecord.size(), 'x'));
  ASSERT_TRUE(ReduceLogSize(log_, static_cast<uint8_t>(GetParam())));
  const std::string after = CloseAndRead();
  EXPECT_EQ(after.substr(0, kCurrentRecord.size()), kCurrentRecord);
  EXPECT_NE(after.find(" Shrank log from " + std::to_string(limit + 1) + " bytes to "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kilobytes, LimitTest, ::testing::Values(1, 4, 64, 128, 255));

TEST_F(ReducerTest, ReducedLogKeepsTheModeOfTheOld) {
  WriteFile(path_, Record(4000, 'a') + Record(1000, 'b'));
  stdfs::permissions(path_, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read,
                     stdfs::perm_options::replace);
  ASSERT_TRUE(log_.Open("Vendol v1.1", path_));
  ASSERT_TRUE(ReduceLogSize(log_, 4));
  EXPECT_EQ(stdfs::status(path_).permissions(),
            stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
}

TEST_F(ReducerTest, LogNamedLikeTheCopyIsNotEmptied) {
  const std::string before = Record(4000, 'a') + Record(1000, 'b');
  WriteFile(tempPath_, before);
  ASSERT_TRUE(log_.Open("Vendol v1.1", tempPath_));
  EXPECT_FALSE(ReduceLogSize(log_, 4));
  log_.LetGo();
  EXPECT_EQ(ReadFile(tempPath_), before + kCurrentRecord);
}

// The 9000-byte log of the first case, opened through a file system that fails
// chosen operations.
class ReducerFaultTest : public ::testing::Test {
 protected:
  void Open() {
    WriteFile(path_, kBefore);
    ASSERT_TRUE(log_.Open("Vendol v1.1", path_));
  }

  const std::string kBefore = Record(4000, 'a') + Record(1850, 'b') + Record(3009, 'c');
  const std::string kOriginal = kBefore + kCurrentRecord;
  const std::string kShortened = Record(3009, 'c') + kCurrentRecord;
  FaultyFileSystem fs_;
  FixedClock clock_{kRunStart};
  TempDir dir_;
  ActivityLog log_{fs_, clock_};
  const std::string path_ = dir_.Path("pack.log");
  const std::string tempPath_ = dir_.Path("LOGSIZE.$$$");
};

// Fails each file operation of the reduction in turn, for every kind of operation
// (the first Open, the second Open, ..., the first Read, ...): every failure is
// reported, and the log is always either the old one or the complete shortened one,
// never missing or partial. Directory searches are left alone: a log the search
// cannot find counts as empty and is not reduced, which is no failure.
class ReducerFaultLoopTest : public ::testing::TestWithParam<FsOp> {};

TEST_P(ReducerFaultLoopTest, EveryFailingStepLeavesAWholeLog) {
  const std::string before = Record(4000, 'a') + Record(1850, 'b') + Record(3009, 'c');
  const std::string shortened = Record(3009, 'c') + kCurrentRecord;
  for (long occurrence = 0;; ++occurrence) {
    ASSERT_LT(occurrence, 50) << "the reduction never completed";
    FaultyFileSystem fs;
    FixedClock clock(kRunStart);
    TempDir dir;
    ActivityLog log(fs, clock);
    const std::string path = dir.Path("pack.log");
    WriteFile(path, before);
    ASSERT_TRUE(log.Open("Vendol v1.1", path));

    fs.AddFault({GetParam(), "", occurrence, 1});
    const bool reduced = ReduceLogSize(log, 4);
    const bool injected = fs.InjectedFailures() > 0;
    fs.ClearFaults();
    log.LetGo();
    const std::string after = ReadFile(path);
    const std::string complete = shortened + " Shrank log from 9000 bytes to 3333 bytes.\r\n";
    if (!injected) {
      EXPECT_TRUE(reduced);
      EXPECT_EQ(after, complete);
      break;
    }
    // A failed look-up while a name is mapped to its on-disk case is answered by the
    // directory listing instead, so it may leave the reduction whole and unharmed. A
    // failed size query of the search's match finds no log: before the reduction the
    // log is then left as it is; after it, the report that follows the whole
    // shortened log counts it as empty.
    if (reduced && GetParam() == FsOp::Stat) {
      if (after != complete && after != before + kCurrentRecord) {
        EXPECT_EQ(after.substr(0, shortened.size()), shortened) << "occurrence " << occurrence;
      }
      continue;
    }
    EXPECT_FALSE(reduced) << "occurrence " << occurrence;
    if (after != before + kCurrentRecord) {
      EXPECT_EQ(after, shortened) << "occurrence " << occurrence;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, ReducerFaultLoopTest,
                         ::testing::Values(FsOp::Open, FsOp::Read, FsOp::Write, FsOp::Size, FsOp::Truncate,
                                           FsOp::Sync, FsOp::Close, FsOp::Remove, FsOp::Rename, FsOp::Stat,
                                           FsOp::SyncDirectory, FsOp::CopyPermissions, FsOp::WaitForFileLock,
                                           FsOp::UnlockFile));

// The copy that could not take the log's name is not left beside it: on a full
// disk it would keep the space the next run needs.
TEST_F(ReducerFaultTest, FailedRenameKeepsTheOldLogAndRemovesTheCopy) {
  Open();
  fs_.AddFault({FsOp::Rename, "", 0, -1});
  EXPECT_FALSE(ReduceLogSize(log_, 4));
  fs_.ClearFaults();
  EXPECT_EQ(ReadFile(path_), kOriginal);
  EXPECT_FALSE(stdfs::exists(tempPath_));
  EXPECT_EQ(log_.Io().TakeCause().operation, "rename");
}

TEST_F(ReducerFaultTest, UnwritableCopyKeepsTheOldLog) {
  Open();
  fs_.AddFault({FsOp::Write, "", 0, -1});
  EXPECT_FALSE(ReduceLogSize(log_, 4));
  fs_.ClearFaults();
  EXPECT_EQ(ReadFile(path_), kOriginal);
}

TEST_F(ReducerFaultTest, LogThatCannotBeFoundIsNotReduced) {
  Open();
  stdfs::rename(path_, dir_.Path("moved.log"));
  EXPECT_TRUE(ReduceLogSize(log_, 4));
  log_.LetGo();
  EXPECT_EQ(ReadFile(dir_.Path("moved.log")), kOriginal);
}

// The search marks no pending failure: nothing is left for later file operations.
TEST_F(ReducerFaultTest, LogWhoseDirectoryCannotBeSearchedIsNotReduced) {
  Open();
  fs_.AddFault({FsOp::ListDirectory, "", 0, -1});
  EXPECT_TRUE(ReduceLogSize(log_, 4));
  fs_.ClearFaults();
  EXPECT_FALSE(log_.Io().HasCause());
  log_.LetGo();
  EXPECT_EQ(ReadFile(path_), kOriginal);
}

}  // namespace
}  // namespace vendol
