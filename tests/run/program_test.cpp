// Whole runs in this process, on BBSes built in a temporary directory that is the
// current directory for the run, with a file system that fails what a test tells it.
#include "run/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/io_status.h"
#include "platform/platform.h"
#include "platform/terminal/console.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::Bbs;
using fixture::ExpectedPack;
using fixture::FaultRule;
using fixture::FsOp;
using fixture::kDeleted;
using fixture::Message;
using fixture::ReadFile;

constexpr int64_t kRecordBytes = 25;

// count messages with texts of varied length; every third one deleted and every
// fourth one answering the message two before it, so a pack always has work.
Base NumberedBase(const std::string& fileName, int count, size_t textBytes = 40) {
  Base base;
  base.name = fileName;
  base.fileName = fileName;
  for (int i = 0; i < count; ++i) {
    Message m;
    m.text = std::string(textBytes + static_cast<size_t>(i % 7) * 13, static_cast<char>('a' + i % 26));
    if (i % 3 == 1) m.status = kDeleted;
    if (i % 4 == 3) m.refIndex = static_cast<int16_t>(i - 2);
    base.messages.push_back(m);
  }
  return base;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  void Write(const Bbs& written) {
    bbs = written;
    fixture::WriteBbs(dir.path(), bbs);
    for (const Base& base : bbs.bases) {
      before.push_back({Mix(base.fileName), Brd(base.fileName)});
    }
  }

  ExitCode Run(const std::vector<std::string>& args) {
    Platform platform{fs, clock, memory, *keyboard, *console};
    return RunProgram(platform, args);
  }

  std::string MessagePath(const std::string& name) const { return dir.Path("MSGS/" + name); }
  std::string Mix(const std::string& file) const { return ReadFile(MessagePath(file + ".MIX")); }
  std::string Brd(const std::string& file) const { return ReadFile(MessagePath(file + ".BRD")); }

  void ExpectPacked(const Base& base) const {
    const fixture::PackedBytes expected = ExpectedPack(base);
    EXPECT_EQ(Mix(base.fileName), expected.index) << base.fileName;
    EXPECT_EQ(Brd(base.fileName), expected.text) << base.fileName;
  }
  // The base's files as they were before the run.
  void ExpectUntouched(size_t number) const {
    const std::string& file = bbs.bases.at(number).fileName;
    EXPECT_TRUE(Mix(file) == before.at(number).first) << file << ".MIX changed";
    EXPECT_TRUE(Brd(file) == before.at(number).second) << file << ".BRD changed";
  }
  void ExpectNoTempFiles() const {
    for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
      EXPECT_FALSE(fixture::FileExists(MessagePath(name))) << name;
    }
  }
  std::string BottomRow() { return console->Screen().RowText(25, 1, 31); }
  // GENERAL (10 messages), whose index cannot be read from its 8th record on, and
  // LATER (5).
  void WriteTwoBasesWithABadSpot() {
    Bbs written;
    written.bases.push_back(NumberedBase("GENERAL", 10));
    written.bases.push_back(NumberedBase("LATER", 5));
    Write(written);
    FailIndexReadsAt("GENERAL.MIX", 7);
  }
  // Every read of the index from this record on fails, as a bad spot on the disk.
  void FailIndexReadsAt(const char* indexFile, int record) {
    FaultRule badSpot{FsOp::Read, indexFile};
    badSpot.failReadsAtOffset = record * kRecordBytes;
    fs.AddFault(badSpot);
  }

  fixture::TempDir dir;
  Bbs bbs;
  std::vector<std::pair<std::string, std::string>> before;  // .MIX and .BRD bytes per base
  fixture::FaultyFileSystem fs;
  FixedClock clock{DateTime{1995, 3, 8, 3, 21, 5, 0}};
  MemoryBudget memory;
  std::unique_ptr<ScriptedKeyboard> keyboard = std::make_unique<ScriptedKeyboard>();
  std::string consoleLines;
  std::string notes;  // standard error
  std::unique_ptr<Console> console = MakeCapturingConsole(&consoleLines, &notes);

 private:
  std::filesystem::path saved_;
};

TEST_F(ProgramTest, TruncationAtAFailingIndexReadPacksTheRecordsBeforeIt) {
  Bbs written;
  written.bases.push_back(NumberedBase("GENERAL", 10));
  Write(written);
  FailIndexReadsAt("GENERAL.MIX", 7);

  EXPECT_EQ(Run({"0", "/F", "/T"}), ExitCode::BaseIoError);

  Base kept = bbs.bases[0];
  kept.messages.resize(7);
  ExpectPacked(kept);
  ExpectNoTempFiles();
  EXPECT_GE(fs.InjectedFailures(), 1);
}

// The failure the check cut the index at is told by its exit code alone: a pack
// failure after it is reported with its own cause, not the check's.
TEST_F(ProgramTest, AFailureOfThePackAfterATruncationHasItsOwnCause) {
  Bbs written;
  written.bases.push_back(NumberedBase("GENERAL", 10));
  Write(written);
  FailIndexReadsAt("GENERAL.MIX", 7);
  fs.AddFault({FsOp::Write, "TEMP$$$$.MSG", 0, 1});

  EXPECT_EQ(Run({"0", "/F", "/T"}), ExitCode::BaseIoError);

  EXPECT_NE(notes.find("Message file is damaged"), std::string::npos) << notes;
  EXPECT_NE(notes.find("TEMP$$$$.MSG: write: "), std::string::npos) << notes;
  EXPECT_EQ(notes.find("GENERAL.MIX: read"), std::string::npos) << notes;
  ExpectNoTempFiles();
}

TEST_F(ProgramTest, TruncationWithoutTheSwitchLeavesTheBaseAsItWas) {
  WriteTwoBasesWithABadSpot();

  EXPECT_EQ(Run({"0-1", "/F"}), ExitCode::BaseIoError);

  ExpectUntouched(0);
  ExpectPacked(bbs.bases[1]);
  ExpectNoTempFiles();
}

// An index the pack cannot read is the base's first error and, as the base is
// given up without a repair, its second; the line tells both, with the read that
// failed, and the base is left as it was.
TEST_F(ProgramTest, AnIndexThePackCannotReadIsTheBasesFirstAndSecondError) {
  WriteTwoBasesWithABadSpot();

  EXPECT_EQ(Run({"0-1"}), ExitCode::BaseIoError);

  const std::string damaged = "Index file is damaged. (" + MessagePath("GENERAL.MIX") + ": read: ";
  const size_t first = notes.find(damaged);
  ASSERT_NE(first, std::string::npos) << notes;
  EXPECT_NE(notes.find("; then " + damaged, first), std::string::npos) << notes;
  ExpectUntouched(0);
  ExpectPacked(bbs.bases[1]);
  ExpectNoTempFiles();
}

struct EscCase {
  const char* name;
  size_t memoryBytes;
  // Key tests before Esc arrives, counted from the test before the first base; a
  // count past the index's records lands in the writer.
  long escAfterIndexRecords;
};

class EscTest : public ProgramTest, public ::testing::WithParamInterface<EscCase> {};

constexpr int kLargeBase = 3000;

TEST_P(EscTest, AbortLeavesTheBaseWholeAndStartsNoOtherBase) {
  Bbs written;
  written.bases.push_back(NumberedBase("LARGE", kLargeBase, 1000));
  written.bases.push_back(NumberedBase("LATER", 5));
  Write(written);
  memory = MemoryBudget(GetParam().memoryBytes);
  const long escAt = 1 + GetParam().escAfterIndexRecords;
  keyboard = std::make_unique<ScriptedKeyboard>(escAt);

  EXPECT_EQ(Run({"0-1"}), ExitCode::UserAbort);

  EXPECT_EQ(keyboard->Polls(), escAt + 1);  // nothing looked at the keyboard after the Esc
  ExpectUntouched(0);
  ExpectUntouched(1);
  ExpectNoTempFiles();
  EXPECT_EQ(BottomRow(), "User abort!. . .               ");
  EXPECT_EQ(memory.Used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, EscTest,
    ::testing::Values(EscCase{"WhileReadingTheIndex", MemoryBudget::kDefaultBytes, kLargeBase / 2},
                      // Batches far smaller than the base: the Esc comes while one is written out.
                      EscCase{"WhileTheFastWriterWrites", 2u << 20, kLargeBase + 1800},
                      // Too little memory left beside the table for the fast writer.
                      EscCase{"WhileTheLeanWriterWrites", 250000, kLargeBase + 1800}),
    [](const auto& test) { return std::string(test.param.name); });

// A swap that fails leaves the base whole and old, like a failing writer: a failed
// swap of the message file has the index swapped back first.
TEST_F(ProgramTest, FailedSwapLeavesTheBaseAndGoesOn) {
  for (const char* failing : {"TEMP$$$$.IDX", "TEMP$$$$.MSG"}) {
    SCOPED_TRACE(failing);
    Bbs written;
    written.bases.push_back(NumberedBase("FIRST", 12));
    written.bases.push_back(NumberedBase("SECOND", 6));
    Write(written);
    fs.ClearFaults();
    fs.AddFault({FsOp::Exchange, failing});

    EXPECT_EQ(Run({"0-1"}), ExitCode::BaseIoError);

    ExpectUntouched(0);
    ExpectPacked(bbs.bases[1]);
    ExpectNoTempFiles();
  }
}

// When the index cannot be swapped back either, the base is left half-way: the run
// stops, and the next one puts the old index back before it packs.
TEST_F(ProgramTest, FailedSwapBackStopsTheRunAndTheNextRunPutsTheBaseTogether) {
  Bbs written;
  written.bases.push_back(NumberedBase("FIRST", 12));
  written.bases.push_back(NumberedBase("SECOND", 6));
  Write(written);
  fs.AddFault({FsOp::Exchange, "TEMP$$$$.MSG"});
  fs.AddFault({FsOp::Exchange, "TEMP$$$$.IDX", 1});

  EXPECT_EQ(Run({"0-1"}), ExitCode::BaseIoError);

  const fixture::PackedBytes packed = ExpectedPack(bbs.bases[0]);
  EXPECT_EQ(Mix("FIRST"), packed.index);  // the new index stayed in place
  EXPECT_TRUE(Brd("FIRST") == before[0].second);
  EXPECT_TRUE(fixture::FileExists(MessagePath("TEMP$$$$.RPL")));
  ExpectUntouched(1);
  EXPECT_EQ(fs.InjectedFailures(), 2);

  fs.ClearFaults();
  consoleLines.clear();
  EXPECT_EQ(Run({"0-1"}), ExitCode::Ok);
  EXPECT_EQ(consoleLines.find("interrupted replace"), std::string::npos) << consoleLines;
  ExpectPacked(bbs.bases[0]);
  ExpectPacked(bbs.bases[1]);
  ExpectNoTempFiles();
}

TEST_F(ProgramTest, BaseLeftAsItWasAfterAFailedReplaceIsNotReportedAsWritten) {
  Bbs written;
  written.bases.push_back(NumberedBase("FIRST", 12));
  Write(written);
  fs.AddFault({FsOp::Exchange, "TEMP$$$$.IDX"});

  EXPECT_EQ(Run({"0", "/L:PACK.LOG"}), ExitCode::BaseIoError);

  ExpectUntouched(0);
  const std::string log = ReadFile(dir.Path("PACK.LOG"));
  const size_t block = log.find("Base #0:  \"FIRST\"\r\n");
  ASSERT_NE(block, std::string::npos) << log;
  const std::string lines = log.substr(block, log.find("\r\n\r\n", block) - block);
  EXPECT_NE(lines.find(" Error:  Index file is damaged.\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" Removed " + std::to_string(ExpectedPack(bbs.bases[0]).removed) + " messages."),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("written to disk"), std::string::npos) << lines;
}

struct RecordLeftCase {
  const char* name;
  std::vector<FaultRule> faults;
};

void PrintTo(const RecordLeftCase& c, std::ostream* out) { *out << c.name; }

class ReplaceRecordLeftTest : public ProgramTest, public ::testing::WithParamInterface<RecordLeftCase> {};

// A replace record that could not be taken back names the failed base; the next
// run settles that base from what it finds, so no other base may make temporary
// files before then.
TEST_P(ReplaceRecordLeftTest, RunStopsAndTheNextRunPacksTheBase) {
  Bbs written;
  written.bases.push_back(NumberedBase("FIRST", 12));
  written.bases.push_back(NumberedBase("SECOND", 6));
  Write(written);
  for (const FaultRule& fault : GetParam().faults) fs.AddFault(fault);

  EXPECT_EQ(Run({"0-1"}), ExitCode::BaseIoError);

  ExpectUntouched(0);
  ExpectUntouched(1);
  const fixture::PackedBytes packed = ExpectedPack(bbs.bases[0]);
  // What the next run will put in place is this base, packed.
  EXPECT_TRUE(ReadFile(MessagePath("TEMP$$$$.IDX")) == packed.index);
  EXPECT_TRUE(ReadFile(MessagePath("TEMP$$$$.MSG")) == packed.text);

  fs.ClearFaults();
  EXPECT_EQ(Run({"0-1"}), ExitCode::Ok);
  ExpectPacked(bbs.bases[0]);
  ExpectPacked(bbs.bases[1]);
  ExpectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(
    FailedCleanUps, ReplaceRecordLeftTest,
    ::testing::Values(RecordLeftCase{"SwapOfTheIndexThenRemovalOfTheRecord",
                                     {{FsOp::Exchange, "TEMP$$$$.IDX"}, {FsOp::Remove, "TEMP$$$$.RPL"}}},
                      // The directory sync of the record, then that of its removal.
                      RecordLeftCase{"SyncOfTheRecordThenOfItsRemoval", {{FsOp::SyncDirectory, "MSGS", 0, 2}}}),
    [](const auto& test) { return std::string(test.param.name); });

struct FailedSyncCase {
  const char* name;
  long skip;         // syncs of the message directory that pass first
  bool packed;  // the base is packed all the same
};

void PrintTo(const FailedSyncCase& c, std::ostream* out) { *out << c.name; }

class FailedSyncTest : public ProgramTest, public ::testing::WithParamInterface<FailedSyncCase> {};

// A failed directory sync is told as a sync of that directory, whichever step of
// the replace it belongs to, and never as another step's failure.
TEST_P(FailedSyncTest, IsToldAsTheSyncOfTheDirectory) {
  Bbs written;
  written.bases.push_back(NumberedBase("FIRST", 12));
  Write(written);
  fs.AddFault({FsOp::SyncDirectory, "MSGS", GetParam().skip, 1});

  EXPECT_EQ(Run({"0"}), ExitCode::BaseIoError);

  if (GetParam().packed) {
    ExpectPacked(bbs.bases[0]);
  } else {
    ExpectUntouched(0);
  }
  ExpectNoTempFiles();
  const std::string expected = std::filesystem::canonical(dir.path()).string() + "/MSGS: sync: ";
  EXPECT_NE(notes.find(expected + "Input/output error"), std::string::npos) << notes;
  EXPECT_EQ(notes.find(": remove:"), std::string::npos) << notes;
}

INSTANTIATE_TEST_SUITE_P(
    ReplaceSteps, FailedSyncTest,
    ::testing::Values(FailedSyncCase{"OfTheRecordBeforeTheSwap", 0, false},
                      FailedSyncCase{"OfTheRemovalsAtTheEndOfTheRun", 2, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The closes left for later, the waits for them and the directory syncs of a run,
// in order.
class CloseOrderFileSystem final : public ForwardingFileSystem {
 public:
  explicit CloseOrderFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}
  IoResult CloseLater(int fd) override {
    steps.push_back("close later");
    return inner().CloseLater(fd);
  }
  bool AwaitLaterCloses() override {
    steps.push_back("await");
    return inner().AwaitLaterCloses();
  }
  IoResult SyncDirectory(const std::string& dir) override {
    steps.push_back("sync");
    return inner().SyncDirectory(dir);
  }
  std::vector<std::string> steps;
};

// The old files of each replace are closed off the run's way, but the sync that
// makes their removal durable, at the end of the run, comes only once they are.
TEST_F(ProgramTest, TheRemovalsAreSyncedOnceTheOldFilesAreClosed) {
  Bbs written;
  written.bases.push_back(NumberedBase("FIRST", 12));
  written.bases.push_back(NumberedBase("SECOND", 7));
  Write(written);
  CloseOrderFileSystem order(fs);
  Platform platform{order, clock, memory, *keyboard, *console};

  EXPECT_EQ(RunProgram(platform, {"="}), ExitCode::Ok);

  ExpectPacked(bbs.bases[0]);
  ExpectPacked(bbs.bases[1]);
  const std::vector<std::string>& steps = order.steps;
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "close later"), 4);  // both files of both bases
  const auto lastClose = std::find(steps.rbegin(), steps.rend(), "close later");
  const auto lastAwait = std::find(steps.rbegin(), steps.rend(), "await");
  ASSERT_TRUE(lastClose != steps.rend() && lastAwait != steps.rend());
  EXPECT_LT(lastAwait, lastClose) << "no wait after the last close left for later";
  EXPECT_LT(std::find(steps.rbegin(), steps.rend(), "sync"), lastAwait) << "no sync after the wait";
  EXPECT_FALSE(fs.AwaitLaterCloses()) << "a close left for later outlived the run";
}

TEST_F(ProgramTest, NewBaseFilesKeepTheModeOfTheOldOnes) {
  namespace stdfs = std::filesystem;
  for (const stdfs::perms mode : {stdfs::perms(0640), stdfs::perms(0666)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Bbs written;
    written.bases.push_back(NumberedBase("MODES", 9));
    Write(written);
    stdfs::permissions(MessagePath("MODES.MIX"), mode);
    stdfs::permissions(MessagePath("MODES.BRD"), mode);

    EXPECT_EQ(Run({"0"}), ExitCode::Ok);

    ExpectPacked(bbs.bases[0]);
    EXPECT_EQ(stdfs::status(MessagePath("MODES.MIX")).permissions(), mode);
    EXPECT_EQ(stdfs::status(MessagePath("MODES.BRD")).permissions(), mode);
    before.clear();
  }
}

class RepairRetryTest : public ProgramTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RepairRetryTest, WriterFailureIsRepairedAndRetriedKeepingTheFirstError) {
  Bbs written;
  Base bad = NumberedBase("BAD", 8);
  bad.messages[2].headerPos = 900000;  // a header past the end of the .BRD file
  written.bases.push_back(bad);
  Write(written);
  memory = MemoryBudget(GetParam());

  EXPECT_EQ(Run({"0", "/A", "/L:PACK.LOG"}), ExitCode::BaseIoError);

  Base expected = bad;
  expected.messages[2].status = kDeleted;
  expected.messages[2].headerPos.reset();
  ExpectPacked(expected);
  ExpectNoTempFiles();
  const std::string log = ReadFile(dir.Path("PACK.LOG"));
  EXPECT_NE(log.find(" Error:  Message file is damaged.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Second error"), std::string::npos) << log;
  EXPECT_NE(log.find(" Marked 1 bad message.\r\n"), std::string::npos) << log;
  const auto survivors = static_cast<int>(expected.messages.size()) - ExpectedPack(expected).removed;
  EXPECT_NE(log.find(" " + std::to_string(survivors) + " messages written to disk.\r\n"), std::string::npos) << log;
}

// The default budget takes the fast writer; 2,000 bytes leave only the lean one.
INSTANTIATE_TEST_SUITE_P(BothWriters, RepairRetryTest, ::testing::Values(MemoryBudget::kDefaultBytes, size_t{2000}));

}  // namespace
}  // namespace vendol
