// The pack of one held base, from opening its files to the replace, on real bases
// in a temporary directory: how each way it ends leaves the base's result, the exit
// code, the base's files and the temporary files.
#include "place/pack_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/fixed_clock.h"
#include "fixture/pack_harness.h"
#include "fixture/scripted_keyboard.h"
#include "place/base_lock.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::kDeleted;
using fixture::Msg;

// The second message's status decides the pack: `kDeleted` leaves two messages to write, 0 leaves
// all three and nothing to do.
fixture::Base ThreeMessages(uint8_t secondStatus) {
  return fixture::MakeBase("Trade Talk", "TRADE", {Msg("one"), Msg("two", secondStatus), Msg("three")});
}

// At 25 bytes a record the index takes 2,500 bytes, more than the 2,000 that the memory case
// allows.
fixture::Base HundredMessages() {
  std::vector<fixture::Message> messages(100, Msg("text"));
  return fixture::MakeBase("Big", "BIG", messages);
}

// An index one record longer than 16-bit record numbers can count.
void GrowIndexPastTheLimit(const fixture::TempDir& dir) {
  // 65,536 records make 1,638,400 bytes, while 16 bits count to 65,535. The name is fixed, so this
  // suits a base made by `ThreeMessages`.
  fixture::WriteFile(dir.Path("TRADE.MIX"), std::string(size_t{65536} * 25, '\0'));
}

// One way for a pack to end: the base, an optional change to its files once written, the memory
// and the Esc timing go in, and the remaining fields are what must come out.
struct Case {
  const char* what;
  std::function<fixture::Base()> base;
  std::function<void(const fixture::TempDir&)> afterWriting;
  size_t memoryBytes;
  long escAfterPolls;
  PackOutcome outcome;
  BaseError firstError;
  // Compared with the result even where nothing was replaced: the memory case expects 100 although
  // its index stays untouched.
  int32_t writtenCount;
  ExitCode exitCode;
  bool tempFilesLeft;
  // A piece of text that the first error's cause must contain.
  const char* causeHolds;
};

class PackBaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(PackBaseTest, EndsAsTheBaseAndTheMemoryAllow) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  fixture::TempDir dir;
  const fixture::Base base = c.base();
  fixture::WriteBase(dir.path(), base);
  if (c.afterWriting) c.afterWriting(dir);
  const std::string indexPath = dir.Path(base.fileName + ".MIX");
  // Read after `afterWriting`, so that a grown index is compared with its grown self and not with
  // the one first written.
  const std::string indexBefore = fixture::ReadFile(indexPath);

  packtest::HeadlessScreen headless;
  ScriptedKeyboard keyboard(c.escAfterPolls);
  FixedClock clock{DateTime{}};
  MemoryBudget memory(c.memoryBytes);
  Platform platform{DefaultFileSystem(), clock, memory, keyboard, headless.console()};
  RunResults results;
  BasePack pack(platform, headless.screen(), dir.path() + "/", base.fileName);
  // The base has to be held before `Pack`; an empty return means that the hold succeeded, while a
  // value would be the result that ends the base here.
  ASSERT_FALSE(pack.Hold().has_value());  // as the base is held for a run

  const PackResult packed = pack.Pack(base.messageLimit);
  // `Pack` hands back a report, and the checks on `results` below see its errors and counts once
  // this call has entered them.
  ApplyBaseReport(results, results.Current(), headless.screen(), packed.report);  // as the base loop does

  EXPECT_EQ(packed.outcome, c.outcome);
  const BaseResult& result = results.Current();
  EXPECT_EQ(result.firstError, c.firstError);
  EXPECT_EQ(result.secondError, BaseError::None);
  EXPECT_EQ(result.writtenCount, c.writtenCount);
  // An Esc does not show in this code: that case expects `Ok` here, and the abort is checked
  // through `results.abort` below.
  EXPECT_EQ(results.Code(), c.exitCode);
  EXPECT_NE(result.firstCause.Text().find(c.causeHolds), std::string::npos) << result.firstCause.Text();
  EXPECT_EQ(fixture::FileExists(dir.Path("TEMP$$$$.IDX")), c.tempFilesLeft);
  EXPECT_EQ(fixture::FileExists(dir.Path("TEMP$$$$.MSG")), c.tempFilesLeft);
  EXPECT_FALSE(fixture::FileExists(dir.Path("TEMP$$$$.RPL")));
  // Comparing two truths checks both directions: an Esc must be recorded as the operator's abort,
  // and no other outcome may be.
  EXPECT_EQ(results.abort == AbortState::UserAbort, c.outcome == PackOutcome::Aborted);
  // Only a replaced base changed: its index then holds the messages written.
  const std::string index = fixture::ReadFile(indexPath);
  if (c.outcome == PackOutcome::Replaced) {
    // Each index record is 25 bytes, so the two messages kept from three give an index of 50
    // bytes.
    EXPECT_EQ(index.size(), static_cast<size_t>(c.writtenCount) * 25);
  } else {
    // Comparing inside `EXPECT_TRUE` keeps a mismatch from printing the whole index, which is over
    // 1.6 million bytes in the grown case.
    EXPECT_TRUE(index == indexBefore);
  }
  EXPECT_EQ(result.replaced, c.outcome == PackOutcome::Replaced);
}

constexpr size_t kPlenty = MemoryBudget::kDefaultBytes;

// Esc after 0 polls stops the pack while it reads the index, and -1 stands in the cases that are
// not to be aborted. No case expects temporary files to remain, whether the pack replaced the
// base, failed or stopped.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PackBaseTest,
    ::testing::Values(
        Case{"a deleted message to drop", [] { return ThreeMessages(kDeleted); }, nullptr, kPlenty, -1,
             PackOutcome::Replaced, BaseError::None, 2, ExitCode::Ok, false, ""},
        Case{"nothing to drop", [] { return ThreeMessages(0); }, nullptr, kPlenty, -1, PackOutcome::AlreadyPacked,
             BaseError::None, 3, ExitCode::Ok, false, ""},
        Case{"an index too long to number", [] { return ThreeMessages(kDeleted); }, GrowIndexPastTheLimit, kPlenty,
             -1, PackOutcome::Failed, BaseError::IndexDamaged, -2, ExitCode::BaseIoError, false,
             "more than 65,535 records"},
        Case{"an index larger than the memory left", HundredMessages, nullptr, 2000, -1, PackOutcome::Failed,
             BaseError::NoMemory, 100, ExitCode::NoMemory, false, "does not fit in the memory left"},
        Case{"Esc while the index is read", [] { return ThreeMessages(kDeleted); }, nullptr, kPlenty, 0,
             PackOutcome::Aborted, BaseError::None, -1, ExitCode::Ok, false, ""}));

// A base another pack holds ends the hold as in use, which a later run mends.
TEST(PackBaseHoldTest, ABaseHeldElsewhereIsInUse) {
  fixture::TempDir dir;
  const fixture::Base base = HundredMessages();
  fixture::WriteBase(dir.path(), base);
  packtest::HeadlessScreen headless;
  ScriptedKeyboard keyboard;
  FixedClock clock{DateTime{}};
  MemoryBudget memory;
  Platform platform{DefaultFileSystem(), clock, memory, keyboard, headless.console()};
  BasePack first(platform, headless.screen(), dir.path() + "/", base.fileName);
  ASSERT_FALSE(first.Hold().has_value());

  // `first` is still in scope and holding the base, so this hold meets a conflict even within one
  // process. The refusal comes from `Hold` itself, and `Pack` is not called on either object.
  BasePack second(platform, headless.screen(), dir.path() + "/", base.fileName);
  const std::optional<PackResult> refused = second.Hold();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->outcome, PackOutcome::InUse);
  // Stops the test before the lines below would read an empty optional.
  ASSERT_TRUE(refused->report.failure.has_value());
  EXPECT_EQ(refused->report.failure->error, BaseError::BaseInUse);
  EXPECT_EQ(refused->report.failure->about.mend, Mend::LaterRun);
}

}  // namespace
}  // namespace vendol
