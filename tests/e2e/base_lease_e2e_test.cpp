// Bases held with leases: a base another process has open is left alone and the
// process is named; an open during the pack goes on at once, and a write through it
// keeps the base as the writer made it; a node that opens the base during the swap
// goes on with a file under the base's name; a run killed after its replace record,
// followed by a post, keeps the post; where leases are refused the run says so once,
// packs all the same, and leaves a base that another process holds open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/node_during_swap.h"
#include "e2e/program_in_child.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/node_post.h"
#include "platform/files/forwarding_file_system.h"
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

constexpr char kPost[] = "a post written through handles opened during the swap";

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
  static void StopHolder(pid_t holder) { e2e::KillAndReap(holder); }
  void ExpectNoTempFiles() {
    for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
      EXPECT_FALSE(fixture::FileExists(Msgs(name))) << name;
    }
  }
  // Runs the program in a child process on fs, as the binary would; returns its exit code.
  int RunInChild(const std::function<void(Platform&)>& run) {
    return e2e::RunProgramInChild(dir.path(), *fs, &notes, run);
  }
  // Two bases packed (0-1) on fs, in a child, each to its packed form with exit code
  // 0; gives what the run wrote to standard error.
  std::string PackTwoBasesForNotes() {
    const fixture::Base one =
        fixture::MakeBase("One", "ONE", {fixture::Msg("x", fixture::kDeleted), fixture::Msg("y")});
    const fixture::Base two =
        fixture::MakeBase("Two", "TWO", {fixture::Msg("z"), fixture::Msg("w", fixture::kDeleted)});
    Make({one, two});
    const int code = RunInChild([this](Platform& platform) {
      const ExitCode result = RunProgram(platform, {"0-1"});
      fixture::WriteFile(dir.Path("notes.txt"), notes);
      _exit(ExitStatus(result));
    });
    EXPECT_EQ(code, 0);
    for (const fixture::Base& base : {one, two}) {
      const fixture::PackedBytes packed = fixture::ExpectedPack(base);
      EXPECT_EQ(ReadFile(Msgs(base.fileName + ".MIX")), packed.index) << base.fileName;
      EXPECT_EQ(ReadFile(Msgs(base.fileName + ".BRD")), packed.text) << base.fileName;
    }
    ExpectNoTempFiles();
    return ReadFile(dir.Path("notes.txt"));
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

// A process that holds `path` under a write lease and ignores the kernel's
// requests to give it up, as a file server's client that ignores oplock breaks
// makes the server do, until StopHolder (or the kernel's lease-break time).
static pid_t StartLeaseHolder(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::signal(SIGIO, SIG_IGN);
    const int fd = ::open(path.c_str(), O_RDWR);
    const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 1 : 0;
    (void)!::write(ready[1], &held, 1);
    ::pause();
    _exit(0);
  }
  ::close(ready[1]);
  char held = 0;
  const bool told = ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  return told && held == 1 ? holder : -holder;
}

// Vendol's own open of a base that another process holds under a lease does not
// wait on it: it asks a short while, then leaves the base in use and goes on.
TEST_F(BaseLeaseE2eTest, ABaseHeldUnderALeaseIsLeftInUseWithoutWaiting) {
  Make({fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted), fixture::Msg("b")}),
        fixture::MakeBase("Other", "OTHER", {fixture::Msg("c", fixture::kDeleted), fixture::Msg("d")})});
  const std::string oldBrd = ReadFile(Msgs("GENERAL.BRD"));
  const pid_t holder = StartLeaseHolder(Msgs("GENERAL.BRD"));
  if (holder < 0) {
    StopHolder(-holder);
    GTEST_SKIP() << "a lease cannot be taken here";
  }
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"="});
  StopHolder(holder);
  EXPECT_EQ(run.exitCode, 11) << run.output << run.errors;
  EXPECT_NE(run.errors.find("Message base is in use."), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("held under a lease by another program"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  EXPECT_EQ(ReadFile(Msgs("OTHER.MIX")).size(), 25u) << "the next base is packed all the same";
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
// base again once the node has let go, should its open have undone the swap). A
// node that reaches an old file only once the swap is durable, through the
// descriptor of a lookup made before it (as a file server does), has what it
// appended carried into the packed base.
class NodeDuringSwapE2eTest : public BaseLeaseE2eTest, public ::testing::WithParamInterface<e2e::SwapOpen> {};

TEST_P(NodeDuringSwapE2eTest, ThePostIsKeptWithEveryMessage) {
  const fixture::Base base =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
  Make({base});
  const e2e::Form old{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  e2e::SwapNodeReport written;
  const int code = e2e::RunWithNodeDuringSwap(dir.path(), GetParam(), Msgs("GENERAL"), kPost, &written);
  ASSERT_GE(written.position, 0) << "the node did not post; exit code " << code;
  fixture::NodePost post{kPost, written.position};
  const e2e::Form after{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  EXPECT_TRUE(e2e::PostKept(after, old, e2e::PackedForm(base), code, post));
  ExpectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(Opens, NodeDuringSwapE2eTest,
                         ::testing::Values(e2e::kIndexFirstBetweenTheSwaps, e2e::kResolvedTextAfterBothSwaps,
                                           e2e::kIndexFirstBetweenTheRenames, e2e::kTextFirstBetweenTheRenames,
                                           e2e::kResolvedTextAfterBothRenames,
                                           e2e::kResolvedTextLockedAfterBothRenames,
                                           e2e::kResolvedIndexAfterBothRenames, e2e::kResolvedTextAtTheRemoval,
                                           e2e::kResolvedIndexAtTheRemoval),
                         [](const ::testing::TestParamInfo<e2e::SwapOpen>& open) { return open.param.name; });

// A node that found a base file under its name just before the rename, or the
// swap, and reaches it only after it is durable (here through a path resolved
// before the run) goes on with a file that has no name. What it appends there
// while the run waits for it is carried into the packed base; what cannot be
// carried is told: what it writes once the run is done with the base (it keeps the
// .BRD open past the wait), or a mark on a message in the old .MIX.
class NotCarriedE2eTest : public BaseLeaseE2eTest, public ::testing::WithParamInterface<e2e::SwapOpen> {};

TEST_P(NotCarriedE2eTest, IsToldAndThePostIsKept) {
  const fixture::Base base =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("kept"), fixture::Msg("gone", fixture::kDeleted)});
  Make({base});
  const e2e::Form old{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  e2e::SwapNodeReport written;
  std::string errors;
  const int code = e2e::RunWithNodeDuringSwap(dir.path(), GetParam(), Msgs("GENERAL"), kPost, &written, &errors);
  ASSERT_GE(written.position, 0) << "the node did not post; exit code " << code;
  EXPECT_EQ(code, 0) << errors;
  const char* told = GetParam().renames ? "GENERAL.BRD: another program opened an old file of the base just as the "
                                         "packed one was renamed over it"
                                       : "GENERAL.BRD: another program opened an old file of the base after the "
                                         "packed one took its name";
  EXPECT_NE(errors.find(told), std::string::npos) << errors;
  const e2e::Form after{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
  EXPECT_TRUE(e2e::PostKept(after, old, e2e::PackedForm(base), code, fixture::NodePost{kPost, written.position}));
  ExpectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(Opens, NotCarriedE2eTest,
                         ::testing::Values(e2e::kResolvedTextHeldAfterBothRenames,
                                           e2e::kResolvedIndexMarkedAfterBothRenames,
                                           e2e::kResolvedTextHeldAtTheRemoval, e2e::kResolvedIndexMarkedAtTheRemoval),
                         [](const ::testing::TestParamInfo<e2e::SwapOpen>& open) { return open.param.name; });

// A file system that ends the process (as a kill would) just before the first swap,
// when the replace record is on disk and both temporary files are whole.
class KilledBeforeTheSwap final : public ForwardingFileSystem {
 public:
  IoResult Exchange(const std::string&, const std::string&) override { _exit(137); }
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

// True when a process of another user (nobody) may open the file that `pathFd`, an
// O_PATH descriptor, leads to for reading and writing. Asked as root only.
bool OtherUserMayOpen(int pathFd) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    const std::string path = "/proc/self/fd/" + std::to_string(pathFd);
    _exit(::open(path.c_str(), O_RDWR) >= 0 ? 0 : 1);
  }
  return e2e::WaitForChild(child, std::chrono::seconds(10)) == 0;
}

// A program that looked a base file up before the swap (an O_PATH descriptor, as a
// file server's lookup) and opens what it found only after the run is done with
// the base is refused, rather than going on with the old file, which has no name:
// the old files end with no permissions.
TEST_F(BaseLeaseE2eTest, AnOldFileReachedAfterTheSwapThroughAnEarlierLookupIsRefused) {
  const fixture::Base base =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
  Make({base});
  std::vector<int> looked;
  for (const char* name : {"GENERAL.MIX", "GENERAL.BRD"}) {
    ASSERT_EQ(::chmod(Msgs(name).c_str(), 0666), 0);  // any user may write it, as where nodes run as others
    looked.push_back(::open(Msgs(name).c_str(), O_PATH | O_CLOEXEC));
    ASSERT_GE(looked.back(), 0);
    if (::geteuid() == 0) {
      ASSERT_TRUE(OtherUserMayOpen(looked.back())) << name;
    }
  }
  const int code = RunInChild([](Platform& platform) { _exit(ExitStatus(RunProgram(platform, {"0"}))); });
  EXPECT_EQ(code, 0) << notes;
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text);
  for (const int fd : looked) {
    struct stat old {};
    ASSERT_EQ(::fstat(fd, &old), 0);
    EXPECT_EQ(old.st_mode & 07777, 0u) << std::oct << old.st_mode;
    if (::geteuid() == 0) {
      EXPECT_FALSE(OtherUserMayOpen(fd));
    }
    ::close(fd);
  }
  ExpectNoTempFiles();
}

// `line` is said once in `notes`.
void ExpectToldOnce(const std::string& notes, const char* line) {
  const size_t first = notes.find(line);
  ASSERT_NE(first, std::string::npos) << notes;
  EXPECT_EQ(notes.find(line, first + 1), std::string::npos) << notes;
}

TEST_F(BaseLeaseE2eTest, RefusedLeasesAreReportedOnceAndBasesStillPack) {
  auto faulty = std::make_unique<fixture::FaultyFileSystem>();
  faulty->AddFault({fixture::FsOp::TakeLease, "", 0, -1});
  fs = std::move(faulty);
  const std::string written = PackTwoBasesForNotes();
  ExpectToldOnce(written, "bases were held without leases");
  EXPECT_NE(written.find("Permission denied"), std::string::npos) << written;
}

// A file system that cannot swap two names, as FUSE file systems, and refuses
// leases.
class NeitherSwapsNorLeases final : public ForwardingFileSystem {
 public:
  IoResult Exchange(const std::string&, const std::string& b) override {
    return IoResult::System("swap", b, EINVAL, Refusal::NotHere);
  }
  IoResult TakeLease(int, Lease*) override { return IoResult::System("lease", "", EACCES, Refusal::NotHere); }
};

// Where the file system cannot swap two names and leases are refused as well,
// nothing closes the moments between the look for holders and a rename: the run
// packs, and says so once.
TEST_F(BaseLeaseE2eTest, RenamesWithoutLeasesAreToldOnce) {
  fs = std::make_unique<NeitherSwapsNorLeases>();
  ExpectToldOnce(PackTwoBasesForNotes(),
                 "bases were replaced by renames, as this file system cannot swap two names, and without leases");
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

// Holds the pack back at its first write of the new message file until the reader
// has opened the base `more` times since: the question is whether a node's opens go
// on while the base is held, however fast the pack is. A reader that the held base
// starves never gets there; the pack goes on after a while, and the count tells.
class PacedByReader final : public ForwardingFileSystem {
 public:
  PacedByReader(const std::atomic<int>& opens, int more) : opens_(opens), more_(more) {}
  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    const IoResult opened = ForwardingFileSystem::Open(path, kind, fd);
    if (opened && path.find("TEMP$$$$.MSG") != std::string::npos) newText_ = *fd;
    return opened;
  }
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    if (fd == newText_ && !paced_) {
      paced_ = true;
      const int from = opens_.load();
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (opens_.load() - from < more_ && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return ForwardingFileSystem::WriteAt(fd, buffer, n, offset);
  }

 private:
  const std::atomic<int>& opens_;
  const int more_;
  int newText_ = -1;
  bool paced_ = false;
};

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
  constexpr int kOpensDuringThePack = 3;
  fs = std::make_unique<PacedByReader>(*opens, kOpensDuringThePack);
  const int before = opens->load();
  const int code = RunInChild([](Platform& platform) { _exit(ExitStatus(RunProgram(platform, {"0"}))); });
  const int during = opens->load() - before;
  StopHolder(reader);
  ::munmap(opens, sizeof(std::atomic<int>));
  EXPECT_EQ(code, 0) << notes;
  EXPECT_GE(during, kOpensDuringThePack) << "the reader hardly ran during the pack";
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  EXPECT_EQ(ReadFile(Msgs("BIG.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Msgs("BIG.BRD")), packed.text);
  ExpectNoTempFiles();
}

}  // namespace
}  // namespace vendol
