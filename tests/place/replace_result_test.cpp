// What the pack of a held base returns when a step of its replace fails: the
// failure made where the step failed says the base's error and exit code, the file
// the step acted on, the cause and what the step left of the base, and it reaches
// the pack's result as it was made.
#include "place/replace_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "fixture/pack_harness.h"
#include "fixture/scripted_keyboard.h"
#include "place/base_lock.h"
#include "place/pack_base.h"

namespace vendol {
namespace {

using fixture::FaultRule;
using fixture::FsOp;

// The looks at a base file through the lock's descriptor before the replace's at
// its owner and mode: the lock's own, and the pack's when it opens the base.
constexpr long kLooksBeforeThePermissions = 2;

struct ReplaceCase {
  const char* what;
  std::vector<FaultRule> faults;
  PackOutcome outcome;
  BaseError error;
  FailedFile file;
  BaseLeft left;
  FailedOn on;  // what the failing step acted on, as the step said
  const char* causeHolds;  // operation and file of the cause
};

class ReplaceResultTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceResultTest, TheFailureSaysWhatFailedAndWhatItLeft) {
  const ReplaceCase& c = GetParam();
  SCOPED_TRACE(c.what);
  fixture::TempDir dir;
  const fixture::Base base =
      fixture::MakeBase("Trade Talk", "TRADE", {fixture::Msg("one"), fixture::Msg("two", fixture::kDeleted)});
  fixture::WriteBase(dir.path(), base);
  const std::string textBefore = fixture::ReadFile(dir.Path("TRADE.BRD"));

  fixture::FaultyFileSystem fs;
  for (const FaultRule& rule : c.faults) fs.AddFault(rule);
  packtest::HeadlessScreen headless;
  ScriptedKeyboard keyboard;
  FixedClock clock{DateTime{}};
  MemoryBudget memory;
  Platform platform{fs, clock, memory, keyboard, headless.console()};
  BasePack pack(platform, headless.screen(), dir.path() + "/", base.fileName);
  ASSERT_FALSE(pack.Hold().has_value());  // as the base is held for a run

  const PackResult packed = pack.Pack(base.messageLimit);

  EXPECT_EQ(packed.outcome, c.outcome);
  ASSERT_TRUE(packed.report.failure.has_value());
  const BaseFailure& failure = *packed.report.failure;
  EXPECT_EQ(failure.error, c.error);
  EXPECT_EQ(failure.code, ExitCodeFor(c.error));
  EXPECT_EQ(failure.file, c.file);
  EXPECT_EQ(failure.left, c.left);
  EXPECT_EQ(failure.about.on, c.on);
  // Each of these leaves the base's files whole, or a replace the next run settles.
  EXPECT_EQ(failure.about.mend, Mend::NextRun);
  EXPECT_NE(failure.cause.Text().find(c.causeHolds), std::string::npos) << failure.cause.Text();
  EXPECT_FALSE(packed.report.replaced);
  EXPECT_GE(fs.InjectedFailures(), 1);
  // A base left as it was has its message file as it was, and no temporary files.
  if (c.left == BaseLeft::AsItWas) {
    EXPECT_EQ(fixture::ReadFile(dir.Path("TRADE.BRD")), textBefore);
    EXPECT_FALSE(fixture::FileExists(dir.Path("TEMP$$$$.MSG")));
    EXPECT_FALSE(fixture::FileExists(dir.Path("TEMP$$$$.RPL")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReplaceResultTest,
    ::testing::Values(
        ReplaceCase{"the swap of the .MIX fails",
                    {{FsOp::Exchange, ".MIX"}},
                    PackOutcome::WriteFailed,
                    BaseError::IndexDamaged,
                    FailedFile::Index,
                    BaseLeft::AsItWas,
                    FailedOn::PuttingInPlace,
                    "TRADE.MIX: swap: "},
        ReplaceCase{"the swap of the .BRD fails and the .MIX is swapped back",
                    {{FsOp::Exchange, ".BRD"}},
                    PackOutcome::WriteFailed,
                    BaseError::MessageFileDamaged,
                    FailedFile::Text,
                    BaseLeft::AsItWas,
                    FailedOn::PuttingInPlace,
                    "TRADE.BRD: swap: "},
        ReplaceCase{"the swap of the .BRD and the swap back of the .MIX fail",
                    {{FsOp::Exchange, ".BRD"}, {FsOp::Exchange, ".MIX", 1}},
                    PackOutcome::StoppedHalfway,
                    BaseError::MessageFileDamaged,
                    FailedFile::Text,
                    BaseLeft::HalfReplaced,
                    FailedOn::PuttingInPlace,
                    "TRADE.BRD: swap: "},
        ReplaceCase{"the replace record cannot be synced",
                    {{FsOp::Sync, "TEMP$$$$.RPL"}},
                    PackOutcome::WriteFailed,
                    BaseError::MessageFileDamaged,
                    FailedFile::Other,
                    BaseLeft::AsItWas,
                    FailedOn::WritingRecord,
                    "TEMP$$$$.RPL: sync: "},
        // The old file's owner and mode, which the new one is to take: a look at them
        // or a chmod the disk fails is the file's failure, as at any other step on it.
        ReplaceCase{"the look at the old .MIX for its owner and mode fails",
                    {{FsOp::StatOpen, "TRADE.MIX", kLooksBeforeThePermissions}},
                    PackOutcome::WriteFailed,
                    BaseError::IndexDamaged,
                    FailedFile::Index,
                    BaseLeft::AsItWas,
                    FailedOn::LookingAtBase,
                    "TRADE.MIX: stat: "},
        ReplaceCase{"the look at the old .BRD for its owner and mode fails",
                    {{FsOp::StatOpen, "TRADE.BRD", kLooksBeforeThePermissions}},
                    PackOutcome::WriteFailed,
                    BaseError::MessageFileDamaged,
                    FailedFile::Text,
                    BaseLeft::AsItWas,
                    FailedOn::LookingAtBase,
                    "TRADE.BRD: stat: "},
        ReplaceCase{"the new index's chmod fails at the disk",
                    {{FsOp::CopyPermissions, "TEMP$$$$.IDX"}},
                    PackOutcome::WriteFailed,
                    BaseError::IndexDamaged,
                    FailedFile::Index,
                    BaseLeft::AsItWas,
                    FailedOn::NewFile,
                    "TEMP$$$$.IDX: chmod: "},
        ReplaceCase{"the look at the new message file's owner and mode fails",
                    {{FsOp::StatOpen, "TEMP$$$$.MSG", 1}},
                    PackOutcome::WriteFailed,
                    BaseError::MessageFileDamaged,
                    FailedFile::Text,
                    BaseLeft::AsItWas,
                    FailedOn::NewFile,
                    "TEMP$$$$.MSG: stat: "},
        ReplaceCase{"the directory's sync after the swaps fails",
                    {{FsOp::SyncDirectory, "", 1}},
                    PackOutcome::StoppedHalfway,
                    BaseError::MessageFileDamaged,
                    FailedFile::Other,
                    BaseLeft::Packed,
                    FailedOn::Directory,
                    ": sync: "}));

}  // namespace
}  // namespace vendol
