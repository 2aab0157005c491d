// The real binary, headless, on BBSes built in temporary directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Msg;
using fixture::MakeBase;
using fixture::Base;
using fixture::Bbs;
using fixture::ExpectedPack;
using fixture::kDeleted;
using fixture::kProtected;
using fixture::Message;
using fixture::ReadFile;
using fixture::TempDir;



class PackE2eTest : public ::testing::Test {
 protected:
  // Mix and Brd read the file afresh on every call, so a string taken before the run holds the
  // earlier state and can be compared with a later read.
  std::string Mix(const std::string& file) { return ReadFile(dir.Path("MSGS/" + file + ".MIX")); }
  std::string Brd(const std::string& file) { return ReadFile(dir.Path("MSGS/" + file + ".BRD")); }
  // The expected bytes are computed from the description in `base`, not from the files on disk. A
  // test that damages a message therefore passes a description of the base as the check leaves it,
  // not the damaged one.
  void ExpectPacked(const Base& base) {
    const fixture::PackedBytes expected = ExpectedPack(base);
    EXPECT_EQ(Mix(base.fileName), expected.index) << base.fileName;
    EXPECT_EQ(Brd(base.fileName), expected.text) << base.fileName;
  }
  // `mix` and `brd` must be read after WriteBbs and before the run, or the comparison would prove
  // nothing.
  void ExpectUntouched(const Base& base, const std::string& mix, const std::string& brd) {
    EXPECT_EQ(Mix(base.fileName), mix) << base.fileName;
    EXPECT_EQ(Brd(base.fileName), brd) << base.fileName;
  }
  void ExpectNoTempFiles() {
    EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.IDX")));
    EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.MSG")));
  }
  TempDir dir;
};

TEST_F(PackE2eTest, PacksSeveralBasesAndEndsWithExitLine) {
  Bbs bbs;
  // The last text is 70000 % 65536 = 4464 bytes long, far longer than its neighbours, and follows
  // a deleted message, so it has to move as a whole.
  bbs.bases.push_back(MakeBase("^1General", "GENERAL",
                               {Msg("one", kDeleted), Msg("two"), Msg("three", 0, 1), Msg("four", kDeleted, 2),
                                Msg(std::string(70000 % 65536, 'x'))}));
  // Five messages against a limit of 3, the first one protected and the last one empty: limit,
  // protection and an empty text meet in one base.
  Base trade = MakeBase("Trade", "TRADE", {Msg("a", kProtected), Msg("b"), Msg("c"), Msg("d", 0, 0), Msg("")});
  trade.messageLimit = 3;
  trade.placement = fixture::Placement::TextsFirst;
  bbs.bases.push_back(trade);
  Base chat = MakeBase("Chat", "CHAT", {Msg("x", kDeleted, 1), Msg("y", 0, 1), Msg("z", 0, 9)});
  // Each of the three bases has its own placement, so the result is checked for more than one
  // layout of the message file.
  chat.placement = fixture::Placement::Reversed;
  bbs.bases.push_back(chat);
  fixture::WriteBbs(dir.path(), bbs);

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0-2"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const Base& base : bbs.bases) ExpectPacked(base);
  ExpectNoTempFiles();
  EXPECT_NE(run.output.find("Exiting with errorlevel 0.\n\n"), std::string::npos) << run.output;
}

// Neither message carries kDeleted, so the pack has nothing to drop. The files are compared by
// content, not by inode or time.
TEST_F(PackE2eTest, AlreadyPackedBaseIsLeftAlone) {
  Bbs bbs;
  bbs.bases.push_back(MakeBase("Quiet", "QUIET", {Msg("a"), Msg("b", 0, 0)}));
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = Mix("QUIET"), brd = Brd("QUIET");
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectUntouched(bbs.bases[0], mix, brd);
  ExpectNoTempFiles();
}

// The failed base 0 sets the exit code to 7, yet the run goes on and packs base 1.
TEST_F(PackE2eTest, MissingMessageFileGivesSevenAndLaterBasesStillPack) {
  Bbs bbs;
  bbs.bases.push_back(MakeBase("Gone", "GONE", {Msg("a")}));
  bbs.bases.push_back(MakeBase("Fine", "FINE", {Msg("a", kDeleted), Msg("b")}));
  fixture::WriteBbs(dir.path(), bbs);
  ASSERT_EQ(::unlink(dir.Path("MSGS/GONE.BRD").c_str()), 0);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"="});
  EXPECT_EQ(run.exitCode, 7) << run.output;
  ExpectPacked(bbs.bases[1]);
}

TEST_F(PackE2eTest, BadHeaderWithoutRepairLeavesTheBaseUntouched) {
  Bbs bbs;
  Base bad = MakeBase("Bad", "BAD", {Msg("a", kDeleted), Msg("b"), Msg("c")});
  // Far past the end of this tiny message file, so the header of the third message cannot be read.
  // The first message is deleted, so the pack has work to do, and even that deletion must not show
  // in the files after the failure.
  bad.messages[2].headerPos = 900000;
  bbs.bases.push_back(bad);
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = Mix("BAD"), brd = Brd("BAD");
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  ExpectUntouched(bad, mix, brd);
  ExpectNoTempFiles();
}

TEST_F(PackE2eTest, BadHeaderWithAutomaticRepairIsMarkedAndPacked) {
  Bbs bbs;
  Base bad = MakeBase("Bad", "BAD", {Msg("a", kDeleted), Msg("b"), Msg("c"), Msg("d", 0, 1)});
  bad.messages[2].headerPos = 900000;
  bbs.bases.push_back(bad);
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/A"});
  EXPECT_EQ(run.exitCode, 10) << run.output;  // the first error's code stays
  // With /A the base is packed as if the third message had been deleted. Its position is cleared
  // too, so that the expected form is not worked out from the bad 900000.
  Base expected = bad;
  expected.messages[2].status = kDeleted;
  expected.messages[2].headerPos.reset();
  ExpectPacked(expected);
  ExpectNoTempFiles();
}

TEST_F(PackE2eTest, ForcedCheckMarksBadMessagesAndThePackDropsThem) {
  Bbs bbs;
  Base bad = MakeBase("Bad", "BAD", {Msg("a"), Msg("b", 2), Msg("c", 0, 3), Msg("d")});
  // The real text is one byte long. The two bad messages fail in different ways: this one by its
  // length, the last one by a negative header position.
  bad.messages[1].textLength = 60000;  // text runs past the end of the file
  bad.messages[3].headerPos = -5;
  bbs.bases.push_back(bad);
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"/F", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.output;  // bad messages are findings, not I/O errors
  // Built anew instead of copied from `bad`, so neither the false length nor the false position
  // gets into the expected bytes. Both bad messages count as deleted, and "a" and "c" remain.
  Base expected = MakeBase("Bad", "BAD", {Msg("a"), Msg("b", kDeleted), Msg("c", 0, 3), Msg("d", kDeleted)});
  ExpectPacked(expected);
  ExpectNoTempFiles();
}

TEST_F(PackE2eTest, ForcedCheckNeverMarksAProtectedMessage) {
  Bbs bbs;
  Base bad = MakeBase("Bad", "BAD", {Msg("a"), Msg("b", 2), Msg("c", kProtected | 2)});
  bad.messages[1].textLength = 60000;
  // The same bad position as in the test before, but on a protected message: the check may mark
  // the second message and must leave this one as it is.
  bad.messages[2].headerPos = -5;
  bbs.bases.push_back(bad);
  fixture::WriteBbs(dir.path(), bbs);
  const std::string brd = Brd("BAD");
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"/F", "0"});
  // The protected message survives the check, so the pack cannot read it and fails.
  EXPECT_EQ(run.exitCode, 10) << run.output;
  const std::string mix = Mix("BAD");
  // Three index records of 25 bytes, the status being the last byte of each, at 24, 49 and 74. The
  // size is asserted first because the lines below index into the string.
  ASSERT_EQ(mix.size(), 3u * 25u);
  EXPECT_EQ(static_cast<uint8_t>(mix[24]), 0);
  // Compared as a whole byte, not as a bit test: the message had status 2 before the check.
  EXPECT_EQ(static_cast<uint8_t>(mix[25 + 24]), kDeleted);
  EXPECT_EQ(static_cast<uint8_t>(mix[50 + 24]), kProtected | 2);
  // The check writes its mark to the index alone, and the failed pack puts nothing in place, so
  // the message file keeps its bytes.
  EXPECT_EQ(Brd("BAD"), brd);
  ExpectNoTempFiles();
}

TEST_F(PackE2eTest, EmptySelectionEndsWithZero) {
  Bbs bbs;
  bbs.bases.push_back(MakeBase("Only", "ONLY", {Msg("a")}));
  fixture::WriteBbs(dir.path(), bbs);
  // The only base has number 0, so 7 selects nothing, which is no error. The text checked below
  // says 0, not 1, for this BBS with one base.
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"7"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("There are only 0 message bases on this BBS."), std::string::npos) << run.output;
}

// Three errors compete. /S:X is rejected while the arguments are read, before any base, so its 12
// wins over the 7 of base 0 and the 10 of base 1. Without it the first base's 7 wins. The second
// run meets the same faults because nothing in the first repairs them.
TEST_F(PackE2eTest, FirstRecordedExitCodeWins) {
  Bbs bbs;
  bbs.bases.push_back(MakeBase("Gone", "GONE", {Msg("a")}));
  Base bad = MakeBase("Bad", "BAD", {Msg("a", kDeleted), Msg("b")});
  bad.messages[1].headerPos = 800000;
  bbs.bases.push_back(bad);
  fixture::WriteBbs(dir.path(), bbs);
  ASSERT_EQ(::unlink(dir.Path("MSGS/GONE.MIX").c_str()), 0);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "1", "/S:X"});
  EXPECT_EQ(run.exitCode, 12) << run.output;
  const e2e::RunOutput second = e2e::RunVendol(dir.path(), {"0", "1"});
  EXPECT_EQ(second.exitCode, 7) << second.output;
}

TEST_F(PackE2eTest, HelpEndsWithOneAndNoExitLine) {
  // The directory is empty, without even a STATUS.DAT. Exit code 1 instead of 2 shows that the
  // help comes before any attempt to read the BBS.
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("This program will pack Kestrada 2.7 message bases."), std::string::npos);
  EXPECT_EQ(run.output.find("Exiting with errorlevel"), std::string::npos);
}

// Each step lets the start get one stage further: no STATUS.DAT gives 2, one that is too short
// gives 3, and a readable one whose data path does not exist gives 5. The order matters, as every
// step builds on the directory the last one left.
TEST_F(PackE2eTest, StartupFailuresEndWithTheirCodes) {
  EXPECT_EQ(e2e::RunVendol(dir.path(), {"0"}).exitCode, 2);
  fixture::WriteFile(dir.Path("STATUS.DAT"), std::string(5665, '\0'));
  const e2e::RunOutput short_status = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(short_status.exitCode, 3);
  EXPECT_NE(short_status.output.find("Error reading STATUS.DAT  Program aborted!"), std::string::npos);
  // The "nowhere/" directory is never created, so BOARDS.DAT cannot be opened there.
  fixture::WriteFile(dir.Path("STATUS.DAT"), fixture::StatusRecordBytes(dir.Path("nowhere/"), dir.Path("x/")));
  const e2e::RunOutput no_boards = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(no_boards.exitCode, 5);
  EXPECT_NE(no_boards.output.find("Error reading BOARDS.DAT.  Program aborted!"), std::string::npos);
}

}  // namespace
}  // namespace vendol
