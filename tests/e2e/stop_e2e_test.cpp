// The real binary stopped while it packs. From the terminal (SIGTSTP, Ctrl-Z): it
// lets the base go before it stops, so that no node waits on it; a run started
// meanwhile names it; continued, it takes the base up again and packs it. By a
// termination request: the run ends, whatever a node does next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::ReadFile;

TEST(StopE2eTest, AStoppedRunHoldsNoBaseAndIsNamedByTheNextRun) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  const fixture::Base base = e2e::TextBase("LARGE", 20000, 2048);
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string msgs = dir.Path("MSGS/");
  // A process group of its own, as a shell gives a job: a stop is then not dropped
  // as one sent to an orphaned group.
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"}, [] { (void)::setpgid(0, 0); });
  ASSERT_TRUE(e2e::WaitUntil([&] { return fixture::FileExists(msgs + "TEMP$$$$.MSG") || !e2e::StillRunning(run); },
                             std::chrono::seconds(60)));
  ASSERT_TRUE(e2e::StillRunning(run)) << "the run ended before it could be stopped";
  ASSERT_EQ(::kill(run.pid, SIGTSTP), 0);
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ProcessState(run.pid) == 'T'; }, std::chrono::seconds(30)))
      << "the run did not stop";

  for (const auto& entry : std::filesystem::directory_iterator(msgs)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("TEMP$$$$")) << entry.path();
  }
  // Without waiting: an open that a lease would hold back fails at once instead.
  for (const char* name : {"LARGE.MIX", "LARGE.BRD"}) {
    const int fd = ::open((msgs + name).c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd, 0) << name << " is still leased by the stopped run";
    if (fd >= 0) ::close(fd);
  }
  const e2e::RunOutput second = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(second.exitCode, 15) << second.output;
  EXPECT_NE(second.errors.find("(process " + std::to_string(run.pid) + " (vendol), stopped)"), std::string::npos)
      << second.errors;

  ASSERT_EQ(::kill(run.pid, SIGCONT), 0);
  const e2e::RunOutput first = e2e::FinishVendol(run);
  EXPECT_EQ(first.exitCode, 0) << first.output << first.errors;
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  EXPECT_EQ(ReadFile(msgs + "LARGE.MIX"), packed.index);
  EXPECT_TRUE(ReadFile(msgs + "LARGE.BRD") == packed.text);
}

// A termination request ends the run as the operator asked, whatever comes after
// it: a node that opens the base at once does not turn the stop into a base in use
// that the run would go on from.
TEST(StopE2eTest, AnOpenRightAfterATerminationRequestStillEndsTheRun) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  bbs.bases = {e2e::TextBase("LARGE", 20000, 2048), e2e::TextBase("LATER", 200, 64)};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string msgs = dir.Path("MSGS/");
  const std::string mix = ReadFile(msgs + "LARGE.MIX"), brd = ReadFile(msgs + "LARGE.BRD");
  const std::string laterBrd = ReadFile(msgs + "LATER.BRD");
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"="});
  ASSERT_TRUE(e2e::WaitUntil([&] { return fixture::FileExists(msgs + "TEMP$$$$.MSG") || !e2e::StillRunning(run); },
                             std::chrono::seconds(60)));
  ASSERT_TRUE(e2e::StillRunning(run)) << "the run ended before it could be asked to stop";
  ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
  const int fd = ::open((msgs + "LARGE.BRD").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const e2e::RunOutput output = e2e::FinishVendol(run);
  ::close(fd);
  EXPECT_EQ(output.exitCode, 6) << output.output << output.errors;
  EXPECT_EQ(ReadFile(msgs + "LARGE.MIX"), mix);
  EXPECT_TRUE(ReadFile(msgs + "LARGE.BRD") == brd);
  EXPECT_EQ(ReadFile(msgs + "LATER.BRD"), laterBrd) << "the run went on to the next base";
}

}  // namespace
}  // namespace vendol
