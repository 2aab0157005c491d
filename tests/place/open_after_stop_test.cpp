// A node that opens the base just after the pack was told to stop: the open lands
// after the test that saw the stop and before the pack's end is decided. The pack
// still ends as that test said (an Esc as the operator's abort, a failed write as
// the base's damage, never as a base in use), the base's files are as they were
// and no temporary file is left.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "fixture/memory_file_system.h"
#include "fixture/pack_harness.h"
#include "place/base_lock.h"
#include "place/pack_base.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/terminal/keyboard.h"

namespace vendol {
namespace {

constexpr char kMessageDir[] = "/bbs/MSGS";
constexpr char kTempIndex[] = "/bbs/MSGS/TEMP$$$$.IDX";
constexpr char kTempText[] = "/bbs/MSGS/TEMP$$$$.MSG";
constexpr char kReplaceRecord[] = "/bbs/MSGS/TEMP$$$$.RPL";

// Esc after `escAfterPolls` polls; the read of that Esc is also the moment a node
// opens the base (`onEscRead`), after the poll that found the key waiting.
class EscThenOpenKeyboard final : public Keyboard {
 public:
  EscThenOpenKeyboard(long escAfterPolls, std::function<void()> onEscRead)
      : escAfter_(escAfterPolls), onEscRead_(std::move(onEscRead)) {}
  bool KeyWaiting() override { return escAfter_ >= 0 && polls_++ >= escAfter_; }
  int ReadKey() override {
    if (escAfter_ < 0 || polls_ <= escAfter_) return -1;
    if (escReads_++ == 0) onEscRead_();
    return kEscKey;
  }
  long Polls() const { return polls_; }
  long EscReads() const { return escReads_; }

 private:
  long escAfter_;
  std::function<void()> onEscRead_;
  long polls_ = 0;
  long escReads_ = 0;
};

// A write that fails below it is also the moment a node opens the base (`onFailedWrite`,
// once), before the failure is reported to the pack.
class OpenAtFailedWrite final : public ForwardingFileSystem {
 public:
  OpenAtFailedWrite(FileSystem& inner, std::function<void()> onFailedWrite)
      : ForwardingFileSystem(inner), onFailedWrite_(std::move(onFailedWrite)) {}
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    IoResult written = ForwardingFileSystem::WriteAt(fd, buffer, n, offset);
    if (!written && failedWrites_++ == 0) onFailedWrite_();
    return written;
  }
  long FailedWrites() const { return failedWrites_; }

 private:
  std::function<void()> onFailedWrite_;
  long failedWrites_ = 0;
};

struct StopCase {
  const char* what;
  size_t memoryBytes;        // below the fast writer's 150,000 bytes the lean writer packs
  long escAfterPolls;        // negative: no Esc
  const char* failWritesOf;  // the temporary file whose first write fails; empty: none
  PackOutcome outcome;
  BaseError firstError;
  AbortState abort;
  ExitCode runCode;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.what; }

class OpenAfterStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(OpenAfterStopTest, EndsAsTheStopSaid) {
  const StopCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // One deleted message, so that the base is written and not found already packed;
  // the index read polls the keyboard once for each of its three records.
  const fixture::Base base = fixture::MakeBase(
      "Trade Talk", "TRADE", {fixture::Msg("one"), fixture::Msg("two", fixture::kDeleted), fixture::Msg("three")});
  const fixture::BaseBytes before = fixture::BaseFileBytes(base);
  fixture::MemoryFileSystem memoryFs;
  memoryFs.PutFile(std::string(kMessageDir) + "/TRADE.MIX", before.index);
  memoryFs.PutFile(std::string(kMessageDir) + "/TRADE.BRD", before.text);
  const auto nodeOpensTheBase = [&memoryFs] {
    memoryFs.BreakLease(std::string(kMessageDir) + "/TRADE.MIX");
    memoryFs.BreakLease(std::string(kMessageDir) + "/TRADE.BRD");
  };
  fixture::FaultyFileSystem faulty(memoryFs);
  if (*c.failWritesOf != '\0') faulty.AddFault({fixture::FsOp::Write, c.failWritesOf});
  OpenAtFailedWrite fs(faulty, nodeOpensTheBase);

  packtest::HeadlessScreen headless;
  EscThenOpenKeyboard keyboard(c.escAfterPolls, nodeOpensTheBase);
  FixedClock clock{DateTime{}};
  MemoryBudget memory(c.memoryBytes);
  Platform platform{fs, clock, memory, keyboard, headless.console()};
  RunResults results;
  results.currentBase = 1;
  BasePack pack(platform, headless.screen(), std::string(kMessageDir) + "/", base.fileName);
  ASSERT_FALSE(pack.Hold().has_value());  // as the base is held for a run
  ASSERT_TRUE(pack.lock().Leased()) << "without leases no open could be seen";

  const PackResult packed = pack.Pack(base.messageLimit);
  ApplyBaseReport(results, results.Current(), headless.screen(), packed.report);  // as the base loop does

  // The node's open did land, within the pack.
  EXPECT_TRUE(pack.lock().Broken());
  if (c.escAfterPolls >= 0) {
    EXPECT_EQ(keyboard.EscReads(), 1);
    EXPECT_EQ(keyboard.Polls(), c.escAfterPolls + 1) << "the pack went on past the Esc";
  } else {
    EXPECT_EQ(fs.FailedWrites(), 1);
  }
  EXPECT_EQ(packed.outcome, c.outcome);
  const BaseResult& result = results.Current();
  EXPECT_EQ(result.firstError, c.firstError);
  EXPECT_EQ(result.secondError, BaseError::None) << result.secondCause.Text();
  EXPECT_EQ(result.firstCause.Text().find("opened"), std::string::npos) << result.firstCause.Text();
  EXPECT_EQ(results.abort, c.abort);
  EXPECT_EQ(results.RunCode(), c.runCode);
  EXPECT_FALSE(result.replaced);
  EXPECT_EQ(memoryFs.FileBytes(std::string(kMessageDir) + "/TRADE.MIX"), before.index);
  EXPECT_TRUE(memoryFs.FileBytes(std::string(kMessageDir) + "/TRADE.BRD") == before.text);
  EXPECT_FALSE(memoryFs.Exists(kTempIndex));
  EXPECT_FALSE(memoryFs.Exists(kTempText));
  EXPECT_FALSE(memoryFs.Exists(kReplaceRecord));
  EXPECT_EQ(memoryFs.Visible().files.size(), 2u) << "a file other than the base's was left";
}

constexpr size_t kLean = 100000;
constexpr size_t kFast = MemoryBudget::kDefaultBytes;

INSTANTIATE_TEST_SUITE_P(
    Stops, OpenAfterStopTest,
    ::testing::Values(
        StopCase{"Esc while the index is read", kFast, 0, "", PackOutcome::Aborted, BaseError::None,
                 AbortState::UserAbort, ExitCode::UserAbort},
        StopCase{"Esc in the fast writer", kFast, 3, "", PackOutcome::Aborted, BaseError::None,
                 AbortState::UserAbort, ExitCode::UserAbort},
        StopCase{"Esc in the lean writer", kLean, 3, "", PackOutcome::Aborted, BaseError::None,
                 AbortState::UserAbort, ExitCode::UserAbort},
        StopCase{"a failed write of the new message file, fast writer", kFast, -1, "TEMP$$$$.MSG",
                 PackOutcome::WriteFailed, BaseError::MessageFileDamaged, AbortState::None, ExitCode::BaseIoError},
        StopCase{"a failed write of the new index, lean writer", kLean, -1, "TEMP$$$$.IDX",
                 PackOutcome::WriteFailed, BaseError::IndexDamaged, AbortState::None, ExitCode::BaseIoError}));

}  // namespace
}  // namespace vendol
