// The real binary asked to stop by a termination signal while it packs: the run
// ends as after Esc, and every base is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::ReadFile;

Base LargeBase(const std::string& fileName, int count) {
  Base base;
  base.name = fileName;
  base.fileName = fileName;
  for (int i = 0; i < count; ++i) {
    fixture::Message m;
    m.text = std::string(2048, static_cast<char>('a' + i % 26));
    if (i % 5 == 2) m.status = fixture::kDeleted;
    base.messages.push_back(m);
  }
  return base;
}

class SignalE2eTest : public ::testing::TestWithParam<int> {
 protected:
  std::string MessagePath(const std::string& name) const { return dir.Path("MSGS/" + name); }
  std::string Mix(const std::string& file) const { return ReadFile(MessagePath(file + ".MIX")); }
  std::string Brd(const std::string& file) const { return ReadFile(MessagePath(file + ".BRD")); }

  // Waits until the run has created its temporary files, i.e. is working on a base.
  bool WaitUntilPacking(e2e::StartedRun& run) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fixture::FileExists(MessagePath("TEMP$$$$.MSG"))) return true;
      if (!e2e::StillRunning(run)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  fixture::TempDir dir;
};

TEST_P(SignalE2eTest, StopsLikeEscAndLeavesEveryBaseWhole) {
  fixture::Bbs bbs;
  bbs.bases.push_back(LargeBase("LARGE", 20000));
  bbs.bases.push_back(LargeBase("LATER", 2000));
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = Mix("LARGE"), brd = Brd("LARGE");
  const std::string laterMix = Mix("LATER"), laterBrd = Brd("LATER");

  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0-1"});
  ASSERT_GT(run.pid, 0);
  const bool packing = WaitUntilPacking(run);
  if (packing) ::kill(run.pid, GetParam());
  const e2e::RunOutput output = e2e::FinishVendol(run);
  ASSERT_TRUE(packing) << output.output;

  EXPECT_EQ(output.exitCode, 6) << output.output;
  EXPECT_NE(output.output.find("Exiting with errorlevel 6.\n\n"), std::string::npos) << output.output;
  // The signal may have come after the last look at the keyboard for the first
  // base; then that base is packed, and the run stops before the next one.
  const fixture::PackedBytes packed = fixture::ExpectedPack(bbs.bases[0]);
  const std::string mixAfter = Mix("LARGE"), brdAfter = Brd("LARGE");
  const bool untouched = mixAfter == mix && brdAfter == brd;
  const bool whole = mixAfter == packed.index && brdAfter == packed.text;
  EXPECT_TRUE(untouched || whole) << "LARGE is neither as it was nor packed";
  // Without a terminal nobody saw the stop: standard error, which a job keeps, says
  // it, and which base it left as it was.
  EXPECT_EQ(output.errors, untouched ? "vendol: the run was stopped by a signal (such as SIGTERM) while it packed "
                                       "base #0 \"LARGE\": that pack was dropped and the base is left as it was; no "
                                       "further base was started\n"
                                     : "vendol: the run was stopped by a signal (such as SIGTERM), so no further base "
                                       "was started\n");
  EXPECT_TRUE(Mix("LATER") == laterMix && Brd("LATER") == laterBrd) << "LATER changed";
  for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
    EXPECT_FALSE(fixture::FileExists(MessagePath(name))) << name;
  }
}

// A fault in the middle of a pack ends the run at once; the temporary files of the
// base go with it, as no replace record answers for them yet.
TEST_F(SignalE2eTest, AFaultMidPackRemovesTheTemporaryFiles) {
  fixture::Bbs bbs;
  bbs.bases.push_back(LargeBase("LARGE", 20000));
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = Mix("LARGE"), brd = Brd("LARGE");
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"});
  ASSERT_GT(run.pid, 0);
  const bool packing = WaitUntilPacking(run);
  if (packing) ::kill(run.pid, SIGSEGV);
  const e2e::RunOutput output = e2e::FinishVendol(run);
  ASSERT_TRUE(packing) << output.output;
  EXPECT_EQ(output.exitCode, 1000 + SIGSEGV) << output.output;  // ended by the signal itself
  EXPECT_NE(output.output.find("Fault 139: segmentation fault while "), std::string::npos) << output.output;
  // The fault may have come after the replace began; then the base is packed.
  const fixture::PackedBytes packed = fixture::ExpectedPack(bbs.bases[0]);
  const bool untouched = Mix("LARGE") == mix && Brd("LARGE") == brd;
  const bool whole = Mix("LARGE") == packed.index && Brd("LARGE") == packed.text;
  EXPECT_TRUE(untouched || whole);
  if (untouched && !fixture::FileExists(MessagePath("TEMP$$$$.RPL"))) {
    EXPECT_FALSE(fixture::FileExists(MessagePath("TEMP$$$$.IDX")));
    EXPECT_FALSE(fixture::FileExists(MessagePath("TEMP$$$$.MSG")));
  }
}

// The fault removes the temporary files from the directory they were made in, not
// from whatever has that directory's name by then: a message directory renamed
// mid-pack, and another put under its name with files of the same names, leaves
// those files alone.
TEST_F(SignalE2eTest, AFaultRemovesTheTemporaryFilesWhereTheyWereMade) {
  fixture::Bbs bbs;
  bbs.bases.push_back(LargeBase("LARGE", 20000));
  fixture::WriteBbs(dir.path(), bbs);
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"});
  ASSERT_GT(run.pid, 0);
  const bool packing = WaitUntilPacking(run);
  if (packing) {
    std::filesystem::rename(dir.Path("MSGS"), dir.Path("MOVED"));
    std::filesystem::create_directory(dir.Path("MSGS"));
    fixture::WriteFile(MessagePath("TEMP$$$$.IDX"), "another's");
    fixture::WriteFile(MessagePath("TEMP$$$$.MSG"), "another's");
    ::kill(run.pid, SIGSEGV);
  }
  const e2e::RunOutput output = e2e::FinishVendol(run);
  ASSERT_TRUE(packing) << output.output;
  EXPECT_EQ(output.exitCode, 1000 + SIGSEGV) << output.output;
  EXPECT_EQ(ReadFile(MessagePath("TEMP$$$$.IDX")), "another's");
  EXPECT_EQ(ReadFile(MessagePath("TEMP$$$$.MSG")), "another's");
  if (!fixture::FileExists(dir.Path("MOVED/TEMP$$$$.RPL"))) {
    EXPECT_FALSE(fixture::FileExists(dir.Path("MOVED/TEMP$$$$.IDX")));
    EXPECT_FALSE(fixture::FileExists(dir.Path("MOVED/TEMP$$$$.MSG")));
  }
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, SignalE2eTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

}  // namespace
}  // namespace vendol
