// An output that goes away: after the run was asked to end (a terminal that closes
// sends SIGHUP, then its writes fail) the run ends as the abort it was asked for,
// exit code 6 with its line on standard error; without such a request it is the
// console fault, exit code 100, and that too comes with a "vendol: " line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using fixture::ReadFile;

// In a sleep (nanosleep or clock_nanosleep, as /proc shows the call it is in).
bool Asleep(pid_t pid) {
  const std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  return call.rfind("35 ", 0) == 0 || call.rfind("230 ", 0) == 0;
}

class ClosedOutputE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::Bbs bbs;
    bbs.bases = {fixture::MakeBase("Big", "BIG", {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")})};
    fixture::WriteBbs(dir.path(), bbs);
  }
  fixture::TempDir dir;
};

TEST_F(ClosedOutputE2eTest, AnOutputLostAfterAHangupEndsTheRunAsTheAbort) {
  const std::string mix = ReadFile(dir.Path("MSGS/BIG.MIX"));
  // The base is held by a node, so the run waits to try it again: time enough for
  // the hangup to find it at work.
  const int node = ::open(dir.Path("MSGS/BIG.MIX").c_str(), O_RDWR);
  ASSERT_GE(node, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(node, F_OFD_SETLK, &lock), 0);
  e2e::StartedRun run =
      e2e::StartVendol(dir.path(), {"0"}, [] { ::setenv("VENDOL_RETRY_WAIT", "120", 1); });
  ASSERT_GT(run.pid, 0);
  // Its first line shows that its handlers are in place; once it sleeps (it waits
  // for the node to let the base go) its start-up lines are all written, so the
  // hangup comes before any write that fails, as a terminal's does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  ASSERT_FALSE(e2e::ReadPipe(run.outputFd, 1, deadline).empty());
  ASSERT_TRUE(e2e::WaitUntil([&run] { return Asleep(run.pid); }, std::chrono::minutes(1)))
      << "the run never waited for the base";
  ::close(run.outputFd);  // the terminal is gone
  run.outputFd = -1;
  ASSERT_EQ(::kill(run.pid, SIGHUP), 0);
  const std::string errors = e2e::ReadPipe(run.errorFd, std::string::npos, deadline);
  const int code = e2e::WaitForChild(run.pid, deadline);
  ::close(node);
  EXPECT_EQ(code, 6) << errors;
  EXPECT_EQ(errors.find("Fault 100"), std::string::npos) << errors;
  EXPECT_NE(errors.find("vendol: the run was stopped by a signal"), std::string::npos) << errors;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.MIX")), mix);
}

TEST_F(ClosedOutputE2eTest, AnOutputThatCannotBeWrittenIsTheConsoleFaultWithItsLine) {
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"}, [] {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full >= 0) ::dup2(full, STDOUT_FILENO);
  });
  const e2e::RunOutput output = e2e::FinishVendol(run);
  EXPECT_EQ(output.exitCode, 100) << output.errors;
  EXPECT_NE(output.errors.find("Fault 100: console output failed"), std::string::npos) << output.errors;
  EXPECT_NE(output.errors.find("vendol: the run ended on fault 100 while "), std::string::npos) << output.errors;
  EXPECT_NE(output.errors.find("give the run an output it can write; every base is whole"), std::string::npos)
      << output.errors;
}

}  // namespace
}  // namespace vendol
