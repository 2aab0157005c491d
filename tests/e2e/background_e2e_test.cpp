// A run in the background of a terminal (`vendol = &`, or Ctrl-Z and bg in the
// middle of a run) under a shell with job control, as an operator's login shell
// runs it: it never stops on the terminal, it ends by itself with the exit code a
// run in a pipe gives, and it leaves the run lock free.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "e2e/run_binary.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using e2e::ShellQuote;
using namespace std::chrono_literals;

// About 500 MB: its pack lasts long enough for a key to arrive while it reads or
// writes.
const std::string kLongBaseArgs = " 65535 7600 30";
const std::string kCodeFile = "exit-code";

class BackgroundE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it)";
    if (e2e::RunShell("bash -c 'env --default-signal=TTOU true' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "needs bash and an env that knows --default-signal (coreutils 8.31 or later)";
    }
  }

  // Runs `script` under bash with job control in the BBS directory. The signals a
  // terminal stops background jobs with are set back to their default actions (the
  // tmux server starts its panes with them ignored), and output from the
  // background stops a job too (tostop), as it may on an operator's terminal.
  // The script is to write the exit code that counts to kCodeFile.
  bool StartShell(const std::string& script) {
    const std::string command = "cd " + ShellQuote(dir_.path()) +
                                " && exec env --default-signal=TTOU,TTIN,TSTP bash -c " +
                                ShellQuote("stty tostop; set -m; " + script + "; exec sleep 600");
    session_ = std::make_unique<e2e::TmuxSession>(command);
    return session_->started();
  }

  static std::string SaveExitCode() {
    return "echo $? > " + kCodeFile + ".part && mv " + kCodeFile + ".part " + kCodeFile;
  }

  // The exit code the shell saw, or "" when the run has not ended in time.
  std::string WaitForExitCode(std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string path = dir_.Path(kCodeFile);
    while (!fixture::FileExists(path)) {
      if (std::chrono::steady_clock::now() >= deadline) return "";
      std::this_thread::sleep_for(50ms);
    }
    std::string code = fixture::ReadFile(path);
    while (!code.empty() && code.back() == '\n') code.pop_back();
    return code;
  }

  // A second run right after finds the run lock free.
  void ExpectTheRunLockFree() const {
    const e2e::RunOutput again = e2e::RunVendol(dir_.path(), {"="});
    EXPECT_NE(again.exitCode, 15) << again.output;
  }

  fixture::TempDir dir_;
  std::unique_ptr<e2e::TmuxSession> session_;
};

TEST_F(BackgroundE2eTest, ARunStartedInTheBackgroundDrawsNothingAndEndsByItself) {
  fixture::Bbs bbs;
  bbs.bases = {fixture::MakeBase("General", "GENERAL", {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")})};
  fixture::TempDir piped;
  fixture::WriteBbs(piped.path(), bbs);
  const e2e::RunOutput reference = e2e::RunVendol(piped.path(), {"="});

  fixture::WriteBbs(dir_.path(), bbs);
  ASSERT_TRUE(StartShell(ShellQuote(VENDOL_BINARY) + " = & wait $!; " + SaveExitCode())) << session_->error();
  const std::string code = WaitForExitCode(60s);
  const e2e::CapturedScreen screen = session_->Capture();
  EXPECT_EQ(code, std::to_string(reference.exitCode)) << screen.Dump();
  EXPECT_EQ(screen.Dump().find("Stopped"), std::string::npos) << screen.Dump();
  EXPECT_NE(screen.Dump().find("Exiting with errorlevel"), std::string::npos) << screen.Dump();
  EXPECT_EQ(session_->PaneValue("#{alternate_on}"), "0");
  EXPECT_EQ(fixture::ReadFile(dir_.Path("MSGS/GENERAL.MIX")), fixture::ReadFile(piped.Path("MSGS/GENERAL.MIX")));
  EXPECT_EQ(fixture::ReadFile(dir_.Path("MSGS/GENERAL.BRD")), fixture::ReadFile(piped.Path("MSGS/GENERAL.BRD")));
  ExpectTheRunLockFree();
}

// Ctrl-Z stops the run in the foreground, as the operator asked; bg sends it on in
// the background, where it gives the terminal back and finishes the pack.
TEST_F(BackgroundE2eTest, ARunSentToTheBackgroundMidwayFinishesWithoutStopping) {
  ASSERT_TRUE(e2e::RunTool("vendol_bigbase", ShellQuote(dir_.path()) + kLongBaseArgs))
      << "vendol_bigbase must be built next to vendol";
  ASSERT_TRUE(StartShell(ShellQuote(VENDOL_BINARY) + " =; echo stopped-with-$?; bg; wait %1; " + SaveExitCode()))
      << session_->error();
  e2e::CapturedScreen screen;
  const bool working = session_->WaitUntil(
      [](const e2e::CapturedScreen& s) {
        return s.Text(14, 17, 13) == "Reading index" || s.Text(14, 17, 24) == "Writing new message base";
      },
      60s, &screen);
  ASSERT_TRUE(working) << screen.Dump();
  ASSERT_TRUE(session_->SendKeys({"C-z"}));

  const std::string code = WaitForExitCode(120s);
  screen = session_->Capture();
  ASSERT_NE(screen.Dump().find("stopped-with-148"), std::string::npos) << "Ctrl-Z came too late\n" << screen.Dump();
  EXPECT_EQ(code, "0") << screen.Dump();
  EXPECT_EQ(session_->PaneValue("#{alternate_on}"), "0");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("MSGS"))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("TEMP$$$$")) << entry.path();
  }
  ExpectTheRunLockFree();
}

}  // namespace
}  // namespace vendol
