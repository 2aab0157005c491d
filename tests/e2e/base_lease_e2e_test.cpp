// Bases held with leases: a base another process has open is left alone and the
// process is named; an open during the pack goes on at once and drops the pack; an
// open made between the two swaps goes on with a file under the base's name; a run
// killed after its replace record, followed by a post, keeps the post; where leases
// are refused the run says so once and packs all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "platform/forwarding_file_system.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "run/program.h"

namespace vendol {
namespace {

using fixture::ReadFile;

fixture::Base BigBase(int count) {
  fixture::Base base;
  base.name = "Big";
  base.fileName = "BIG";
  for (int i = 0; i < count; ++i) {
    base.messages.push_back(fixture::Msg(std::string(700, static_cast<char>('a' + i % 26)),
                                         i % 3 == 0 ? fixture::kDeleted : 0));
  }
  return base;
}

constexpr char kPost[] = "a post written through a handle opened during the swap";

class OpenDuringSwap final : public ForwardingFileSystem {
 public:
  explicit OpenDuringSwap(int oldTextPathFd) : pathFd_(oldTextPathFd) {}

  bool TakeLease(int fd) override {
    const bool ok = inner().TakeLease(fd);
    if (ok) leased_.push_back(fd);
    return ok;
  }
  bool Exchange(const std::string& a, const std::string& b) override {
    const bool ok = inner().Exchange(a, b);
    if (ok && opener_ < 0 && b.size() > 4 && b.compare(b.size() - 4, 4, ".BRD") == 0) {
      StartOpener();
      WaitForLeaseRequest();
    }
    return ok;
  }
  // The opener's exit status: 0 when it opened and wrote its post.
  int WaitForOpener() {
    int status = -1;
    if (opener_ > 0) ::waitpid(opener_, &status, 0);
    return status;
  }

 private:
  void StartOpener() {
    opener_ = ::fork();
    if (opener_ != 0) return;
    const std::string path = "/proc/self/fd/" + std::to_string(pathFd_);
    const int fd = ::open(path.c_str(), O_RDWR);  // waits while the lease is held
    if (fd < 0) _exit(2);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const bool written = ::pwrite(fd, kPost, sizeof kPost - 1, end) == static_cast<ssize_t>(sizeof kPost - 1);
    ::usleep(500000);  // the file stays open while the base is tried again
    ::close(fd);
    _exit(written ? 0 : 3);
  }
  void WaitForLeaseRequest() {
    for (int i = 0; i < 5000; ++i) {
      for (int fd : leased_) {
        if (inner().LeaseBroken(fd)) return;
      }
      ::usleep(1000);
    }
  }

  int pathFd_;
  pid_t opener_ = -1;
  std::vector<int> leased_;
};

class BaseLeaseE2eTest : public ::testing::Test {
 protected:
  void Make(const std::vector<fixture::Base>& bases) {
    fixture::Bbs bbs;
    bbs.bases = bases;
    fixture::WriteBbs(dir.path(), bbs);
  }
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  void ExpectNoTempFiles() {
    for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
      EXPECT_FALSE(fixture::FileExists(Msgs(name))) << name;
    }
  }
  // Runs the program in a child process on fs, as the binary would; returns its exit code.
  int RunInChild(const std::function<void(Platform&)>& run) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir.path().c_str()) != 0) _exit(120);
      ::setenv("VENDOL_RETRY_WAIT", "0", 1);
      std::string sink;
      std::unique_ptr<Console> console = MakeCapturingConsole(&sink, &notes);
      FixedClock clock(DateTime{2026, 12, 17, 3, 0, 0, 0});
      MemoryBudget memory;
      ScriptedKeyboard keyboard;
      Platform platform{*fs, clock, memory, keyboard, *console};
      run(platform);
      _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

  fixture::TempDir dir;
  std::unique_ptr<FileSystem> fs = std::make_unique<ForwardingFileSystem>();
  std::string notes;
};

// A program that has a base file open never meets this run's lock on it: the lease
// is asked for first, and refused, so no lock is taken (a file server such as Samba
// enforces the host's locks on its clients' open handles, failing their reads and
// writes while one is held). strace names every lock the run takes, with its file.
TEST_F(BaseLeaseE2eTest, AFileHeldOpenNeverMeetsTheRunsLock) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Make({fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted), fixture::Msg("b")})});
  const int held = ::open(Msgs("GENERAL.BRD").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  const std::string trace = dir.Path("fcntl.trace");
  const e2e::RunOutput run =
      e2e::RunVendolUnderStrace(dir.path(), {"-qq", "-f", "-y", "-e", "trace=fcntl", "-o", trace}, {"0"});
  ::close(held);
  EXPECT_EQ(run.exitCode, 11) << run.output << run.errors;
  const std::string calls = ReadFile(trace);
  EXPECT_NE(calls.find("GENERAL.BRD>, F_SETLEASE, F_WRLCK) = -1 EAGAIN"), std::string::npos) << calls;
  for (const char* lock : {"GENERAL.BRD>, F_SETLK,", "GENERAL.BRD>, F_SETLKW,", "GENERAL.BRD>, F_OFD_SETLK"}) {
    EXPECT_EQ(calls.find(lock), std::string::npos) << lock << " in\n" << calls;
  }
}

TEST_F(BaseLeaseE2eTest, ABaseHeldOpenIsLeftAndItsHolderNamed) {
  Make({fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted), fixture::Msg("b")})});
  const std::string oldBrd = ReadFile(Msgs("GENERAL.BRD"));
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(Msgs("GENERAL.BRD").c_str(), O_RDONLY);  // kept across exec
    if (fd < 0) _exit(1);
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(2);
  }
  const std::string comm = "/proc/" + std::to_string(holder) + "/comm";
  for (int i = 0; i < 500 && ReadFile(comm) != "sleep\n"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_NE(run.errors.find("Message base is in use."), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("held open by process " + std::to_string(holder) + " (sleep)"), std::string::npos)
      << run.errors;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  ExpectNoTempFiles();
}

// The opener's open returns while the run still holds the base, the pack is
// dropped, and what the opener writes lands in the base it opened.
TEST_F(BaseLeaseE2eTest, AnOpenDuringThePackGoesOnWithTheUntouchedBase) {
  Make({BigBase(6000)});
  const std::string oldBrd = ReadFile(Msgs("BIG.BRD"));
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"});
  // Once the pack writes, the base is leased.
  for (int i = 0; i < 5000 && !fixture::FileExists(Msgs("TEMP$$$$.MSG")); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const int fd = ::open(Msgs("BIG.BRD").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string post = "written by a node that opened the base during the pack";
  ASSERT_EQ(::pwrite(fd, post.data(), post.size(), static_cast<off_t>(oldBrd.size())),
            static_cast<ssize_t>(post.size()));
  const e2e::RunOutput output = e2e::FinishVendol(run);  // tried again while still open
  ::close(fd);
  EXPECT_EQ(output.exitCode, 11) << output.output << output.errors;
  EXPECT_EQ(ReadFile(Msgs("BIG.BRD")), oldBrd + post);
  ExpectNoTempFiles();
}

// An open of the .BRD whose path was resolved before the swap (here: through a path
// descriptor taken before the run, so the open resolves nothing itself) asks for
// the lease exactly between the two swaps. Both are undone before it goes on, so
// what it writes lands in the file named GENERAL.BRD.
TEST_F(BaseLeaseE2eTest, AnOpenBetweenTheSwapsGoesOnWithTheNamedFile) {
  Make({fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")})});
  const std::string oldMix = ReadFile(Msgs("GENERAL.MIX")), oldBrd = ReadFile(Msgs("GENERAL.BRD"));
  const int code = RunInChild([this](Platform& platform) {
    OpenDuringSwap swap(::open(Msgs("GENERAL.BRD").c_str(), O_PATH | O_CLOEXEC));
    Platform through{swap, platform.clock, platform.memory, platform.keyboard, platform.console};
    const int exit = ExitStatus(RunProgram(through, {"0"}));
    const int opener = swap.WaitForOpener();
    _exit(opener == 0 ? exit : 100 + (WIFEXITED(opener) ? WEXITSTATUS(opener) : 50));
  });
  // The base was in use: swapped back, and still open when it was tried again.
  EXPECT_EQ(code, 11);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd + kPost);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix);
  ExpectNoTempFiles();
}

// A file system that ends the process (as a kill would) just before the first swap,
// when the replace record is on disk and both temporary files are whole.
class KilledBeforeTheSwap final : public ForwardingFileSystem {
 public:
  bool Exchange(const std::string&, const std::string&) override { _exit(137); }
};

TEST_F(BaseLeaseE2eTest, APostAfterAKillBeforeTheSwapIsKept) {
  const fixture::Base base =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
  Make({base});
  fs = std::make_unique<KilledBeforeTheSwap>();
  EXPECT_EQ(RunInChild([](Platform& platform) { (void)RunProgram(platform, {"0"}); }), 137);
  ASSERT_TRUE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
  // A node posts to the base, whole and old, before the next run.
  const std::string brd = ReadFile(Msgs("GENERAL.BRD")) + "a post made after the kill";
  fixture::WriteFile(Msgs("GENERAL.BRD"), brd);
  const std::string mix = ReadFile(Msgs("GENERAL.MIX"));
  const e2e::RunOutput next = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(next.output.find("interrupted replace"), std::string::npos) << next.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), brd);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), mix);
  ExpectNoTempFiles();
}

TEST_F(BaseLeaseE2eTest, RefusedLeasesAreReportedOnceAndBasesStillPack) {
  const fixture::Base one = fixture::MakeBase("One", "ONE", {fixture::Msg("x", fixture::kDeleted), fixture::Msg("y")});
  const fixture::Base two = fixture::MakeBase("Two", "TWO", {fixture::Msg("z"), fixture::Msg("w", fixture::kDeleted)});
  Make({one, two});
  auto faulty = std::make_unique<fixture::FaultyFileSystem>();
  faulty->AddFault({fixture::FsOp::TakeLease, "", 0, -1});
  fs = std::move(faulty);
  const int code = RunInChild([this](Platform& platform) {
    const ExitCode result = RunProgram(platform, {"0-1"});
    fixture::WriteFile(dir.Path("notes.txt"), notes);
    _exit(ExitStatus(result));
  });
  EXPECT_EQ(code, 0);
  const std::string written = ReadFile(dir.Path("notes.txt"));
  const size_t first = written.find("bases were held without leases");
  ASSERT_NE(first, std::string::npos) << written;
  EXPECT_EQ(written.find("bases were held without leases", first + 1), std::string::npos) << written;
  EXPECT_NE(written.find("Permission denied"), std::string::npos) << written;
  for (const fixture::Base& base : {one, two}) {
    const fixture::PackedBytes packed = fixture::ExpectedPack(base);
    EXPECT_EQ(ReadFile(Msgs(base.fileName + ".MIX")), packed.index) << base.fileName;
    EXPECT_EQ(ReadFile(Msgs(base.fileName + ".BRD")), packed.text) << base.fileName;
  }
}

}  // namespace
}  // namespace vendol
