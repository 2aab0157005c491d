// Bases held with leases: a base another process has open is left alone and the
// process is named; an open during the pack goes on at once, and a write through it
// keeps the base as the writer made it; a node that opens the base during the swap
// goes on with a file under the base's name; a run killed after its replace record,
// followed by a post, keeps the post; where leases are refused the run says so once,
// packs all the same, and leaves a base that another process holds open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/node_post.h"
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

// A node that opens the base during the swap. The run is held at the exchange of
// the name that ends `after` (".MIX": between the two swaps; ".BRD": after both)
// until the node's first open has asked for a lease. The node then posts a whole
// message, header and text after the end of the .BRD and its record after the end
// of the .MIX, and keeps both open a while; it writes where the post went to
// `report`.
struct SwapOpen {
  const char* name;
  const char* after;
  // The .BRD first, through a path resolved before the run (so that the open
  // resolves nothing itself and reaches the file the name led to then), the .MIX by
  // name; otherwise the .MIX by name first, then the .BRD.
  bool textFirst;
};

constexpr char kPost[] = "a post written through handles opened during the swap";

class NodeDuringSwap final : public ForwardingFileSystem {
 public:
  NodeDuringSwap(const SwapOpen& open, std::string base, int oldTextPathFd, int report)
      : open_(open), base_(std::move(base)), pathFd_(oldTextPathFd), report_(report) {}

  bool TakeLease(int fd) override {
    const bool ok = inner().TakeLease(fd);
    if (ok) leased_.push_back(fd);
    return ok;
  }
  bool Exchange(const std::string& a, const std::string& b) override {
    const bool ok = inner().Exchange(a, b);
    if (ok && node_ < 0 && b.ends_with(open_.after)) {
      StartNode();
      WaitForLeaseRequest();
    }
    return ok;
  }
  // The node's exit status: 0 when it opened both files and wrote its post.
  int WaitForNode() {
    int status = -1;
    if (node_ > 0) ::waitpid(node_, &status, 0);
    return status;
  }

 private:
  void StartNode() {
    node_ = ::fork();
    if (node_ != 0) return;
    const std::string oldText = "/proc/self/fd/" + std::to_string(pathFd_);
    const std::string index = base_ + ".MIX", text = open_.textFirst ? oldText : base_ + ".BRD";
    // Each open waits while a lease of the file it reaches is held.
    const int first = ::open((open_.textFirst ? text : index).c_str(), O_RDWR);
    const int second = ::open((open_.textFirst ? index : text).c_str(), O_RDWR);
    if (first < 0 || second < 0) _exit(2);
    const int mix = open_.textFirst ? second : first, brd = open_.textFirst ? first : second;
    fixture::NodePost post{kPost, ::lseek(brd, 0, SEEK_END)};
    const std::string message = post.Message(), record = post.Record();
    const bool written =
        ::pwrite(brd, message.data(), message.size(), post.position) == static_cast<ssize_t>(message.size()) &&
        ::pwrite(mix, record.data(), record.size(), ::lseek(mix, 0, SEEK_END)) == static_cast<ssize_t>(record.size());
    const bool reported = ::write(report_, &post.position, sizeof post.position) == sizeof post.position;
    ::usleep(500000);  // the files stay open while the base is held again
    _exit(written && reported ? 0 : 3);
  }
  void WaitForLeaseRequest() {
    for (int i = 0; i < 5000; ++i) {
      for (int fd : leased_) {
        if (inner().LeaseBroken(fd)) return;
      }
      ::usleep(1000);
    }
  }

  SwapOpen open_;
  std::string base_;
  int pathFd_, report_;
  pid_t node_ = -1;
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
  // A process that holds `path` open (as "sleep") until StopHolder.
  static pid_t StartHolder(const std::string& path) {
    const pid_t holder = ::fork();
    if (holder == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY);  // kept across exec
      if (fd < 0) _exit(1);
      ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(2);
    }
    const std::string comm = "/proc/" + std::to_string(holder) + "/comm";
    for (int i = 0; i < 500 && ReadFile(comm) != "sleep\n"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(comm), "sleep\n") << "the holder did not start";
    return holder;
  }
  static void StopHolder(pid_t holder) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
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
  const pid_t holder = StartHolder(Msgs("GENERAL.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  StopHolder(holder);
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_NE(run.errors.find("Message base is in use."), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("held open by process " + std::to_string(holder) + " (sleep)"), std::string::npos)
      << run.errors;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  ExpectNoTempFiles();
}

// The opener's open returns while the run still holds the base, what the opener
// writes lands in the base it opened, and the pack, which read the base before, is
// not put in place.
TEST_F(BaseLeaseE2eTest, AnOpenDuringThePackGoesOnWithTheUntouchedBase) {
  Make({BigBase(6000)});
  const std::string oldBrd = ReadFile(Msgs("BIG.BRD"));
  e2e::StartedRun run = e2e::StartVendol(dir.path(), {"0"});
  // Once the pack writes, the base is leased.
  for (int i = 0; i < 5000 && !fixture::FileExists(Msgs("TEMP$$$$.MSG")); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(fixture::FileExists(Msgs("TEMP$$$$.MSG")) && e2e::StillRunning(run))
      << "the open did not come during the pack";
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

// Whichever base name a node opens first during the swap, it waits until the swap
// is finished, or undone and made durable, and then goes on with a file under that
// name: its post is kept with every message, in the packed base (the run packs the
// base again once the node has let go, should its open have undone the swap).
class NodeDuringSwapE2eTest : public BaseLeaseE2eTest, public ::testing::WithParamInterface<SwapOpen> {};

TEST_P(NodeDuringSwapE2eTest, ThePostIsKeptWithEveryMessage) {
  const fixture::Base base =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
  Make({base});
  const e2e::Form old{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const int code = RunInChild([&](Platform& platform) {
    NodeDuringSwap swap(GetParam(), Msgs("GENERAL"), ::open(Msgs("GENERAL.BRD").c_str(), O_PATH | O_CLOEXEC),
                        report[1]);
    Platform through{swap, platform.clock, platform.memory, platform.keyboard, platform.console};
    const int exit = ExitStatus(RunProgram(through, {"0"}));
    const int node = swap.WaitForNode();
    _exit(node == 0 ? exit : 100 + (WIFEXITED(node) ? WEXITSTATUS(node) : 50));
  });
  ::close(report[1]);
  fixture::NodePost post{kPost};
  ASSERT_EQ(::read(report[0], &post.position, sizeof post.position), static_cast<ssize_t>(sizeof post.position))
      << "the node did not post; exit code " << code;
  ::close(report[0]);
  const e2e::Form after{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  EXPECT_TRUE(e2e::PostKept(after, old, e2e::PackedForm(base), code, post));
  ExpectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(Opens, NodeDuringSwapE2eTest,
                         ::testing::Values(SwapOpen{"IndexFirstBetweenTheSwaps", ".MIX", false},
                                           SwapOpen{"ResolvedTextAfterBothSwaps", ".BRD", true}),
                         [](const ::testing::TestParamInfo<SwapOpen>& open) { return open.param.name; });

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

// Where leases are refused (the run's user does not own the files), nothing makes a
// node wait: a base that a process has open just before the swap is left as it is,
// with its holder named, and the note on the leases says what to do.
TEST_F(BaseLeaseE2eTest, WithoutLeasesABaseHeldOpenAtTheSwapIsLeft) {
  Make({fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted), fixture::Msg("b")})});
  const std::string oldMix = ReadFile(Msgs("GENERAL.MIX")), oldBrd = ReadFile(Msgs("GENERAL.BRD"));
  const pid_t holder = StartHolder(Msgs("GENERAL.BRD"));
  auto faulty = std::make_unique<fixture::FaultyFileSystem>();
  faulty->AddFault({fixture::FsOp::TakeLease, "", 0, -1});
  fs = std::move(faulty);
  const int code = RunInChild([this](Platform& platform) {
    const ExitCode result = RunProgram(platform, {"0"});
    fixture::WriteFile(dir.Path("notes.txt"), notes);
    _exit(ExitStatus(result));
  });
  StopHolder(holder);
  EXPECT_EQ(code, 11);
  const std::string written = ReadFile(dir.Path("notes.txt"));
  EXPECT_NE(written.find("held open by process " + std::to_string(holder) + " (sleep)"), std::string::npos)
      << written;
  EXPECT_NE(written.find("run Vendol as the user that owns the BBS's files"), std::string::npos) << written;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  ExpectNoTempFiles();
}

// A node that only reads opens the base every few moments, as the nodes of a busy
// BBS do: each open gets the file at once, and the base is packed all the same.
TEST_F(BaseLeaseE2eTest, ABaseThatANodeKeepsReadingIsPacked) {
  const fixture::Base base = e2e::TextBase("BIG", 20000, 1024);
  Make({base});
  auto* opens = static_cast<std::atomic<int>*>(
      ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(opens, MAP_FAILED);
  new (opens) std::atomic<int>(0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    for (;;) {
      const int fd = ::open(Msgs("BIG.BRD").c_str(), O_RDONLY);
      char bytes[64];
      if (fd < 0 || ::pread(fd, bytes, sizeof bytes, 0) < 0) _exit(2);
      ::close(fd);
      opens->fetch_add(1);
      ::usleep(10000);
    }
  }
  const int before = opens->load();
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  const int during = opens->load() - before;
  StopHolder(reader);
  ::munmap(opens, sizeof(std::atomic<int>));
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_GE(during, 3) << "the reader hardly ran during the pack";
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  EXPECT_EQ(ReadFile(Msgs("BIG.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Msgs("BIG.BRD")), packed.text);
  ExpectNoTempFiles();
}

}  // namespace
}  // namespace vendol
