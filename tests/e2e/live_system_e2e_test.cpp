// The real binary on a BBS that is in use: two runs at once, a node posting while
// a base is packed, a program holding a base locked, links in place of base files
// and of the log, and the limits and signals a Unix system puts on a job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/node_post.h"

namespace vendol {
namespace {

using e2e::Form;
using e2e::PackedForm;
using e2e::TextBase;
using fixture::Base;
using fixture::ReadFile;
using std::chrono::microseconds;

constexpr char kAnotherRun[] = "Another Vendol run is working on this BBS.  Program aborted!";

// Address-space limits to run under, from `from` to `to` KiB by `step`.
struct AddressSpaceSteps {
  rlim_t from, to, step;  // KiB
  std::vector<std::string> args;
};

class LiveSystemE2eTest : public e2e::LiveBbsTest {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Tests that run the program under an address-space limit. The address sanitizer
// needs more address space than any limit here, so they are skipped in its build.
class AddressSpaceE2eTest : public LiveSystemE2eTest {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space than any limit here";
  }
  bool PackUnderEachLimit(const Base& base, const AddressSpaceSteps& steps,
                          const std::function<void(rlim_t, const e2e::RunOutput&)>& check);
  // A run whose address space is limited to `kilobytes`, as `ulimit -v` does it.
  e2e::RunOutput RunWithAddressSpace(rlim_t kilobytes, const std::vector<std::string>& args) const {
    e2e::StartedRun started = e2e::StartVendol(dir->path(), args, [kilobytes] {
      const rlimit limit{kilobytes * 1024, kilobytes * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    return e2e::FinishVendol(started);
  }
};

// Two runs started together, on different bases and both on every base: every
// base ends whole, in its old or its packed form, and a run either did its work
// or stopped at once with exit code 15 and its line.
class OverlappingRunsE2eTest : public LiveSystemE2eTest,
                               public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(OverlappingRunsE2eTest, OneRunAtATimeAndNoBaseLosesAMessage) {
  const Base alpha = TextBase("ALPHA", 1500, 300), beta = TextBase("BETA", 1500, 300);
  const Form packedAlpha = PackedForm(alpha), packedBeta = PackedForm(beta);
  int worked = 0, stopped = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    MakeBbs({alpha, beta});
    const Form oldAlpha = FormOf("ALPHA"), oldBeta = FormOf("BETA");
    e2e::StartedRun first = e2e::StartVendol(dir->path(), {GetParam().first});
    e2e::StartedRun second = e2e::StartVendol(dir->path(), {GetParam().second});
    const e2e::RunOutput runs[] = {e2e::FinishVendol(first), e2e::FinishVendol(second)};
    for (const e2e::RunOutput& run : runs) {
      const bool lockedOut = run.exitCode == 15 && run.output.find(kAnotherRun) != std::string::npos;
      ASSERT_TRUE(run.exitCode == 0 || lockedOut) << "attempt " << attempt << ":\n" << run.output;
      (lockedOut ? stopped : worked)++;
    }
    const Form alphaAfter = FormOf("ALPHA"), betaAfter = FormOf("BETA");
    ASSERT_TRUE(alphaAfter == oldAlpha || alphaAfter == packedAlpha) << "attempt " << attempt;
    ASSERT_TRUE(betaAfter == oldBeta || betaAfter == packedBeta) << "attempt " << attempt;
    // A run that ended with 0 packed its bases.
    const bool everyBase = std::string(GetParam().first) == "=";
    if (runs[0].exitCode == 0 || (everyBase && runs[1].exitCode == 0)) {
      EXPECT_EQ(alphaAfter, packedAlpha) << "attempt " << attempt;
    }
    if (runs[1].exitCode == 0 || (everyBase && runs[0].exitCode == 0)) {
      EXPECT_EQ(betaAfter, packedBeta) << "attempt " << attempt;
    }
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{}) << "attempt " << attempt;
  }
  std::printf("100 runs: %d did their work, %d found another run at work\n", worked, stopped);
}

INSTANTIATE_TEST_SUITE_P(Selections, OverlappingRunsE2eTest,
                         ::testing::Values(std::make_pair("0", "1"), std::make_pair("=", "=")),
                         [](const auto& test) { return std::string(test.param.first[0] == '=' ? "Every" : "Each"); });

using Post = fixture::NodePost;

// A node that takes a lock first takes a write lock on the .BRD, as record-locking
// programs do, and holds it a moment; once it has the lock it makes sure its
// descriptor still names the file, since a pack may have put a new file in its
// place while it waited. It tries for the lock every millisecond, for two minutes
// at most: a run that holds the lock longer fails the test instead of hanging it.
int OpenLocked(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    struct stat held {}, named {};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (e2e::WaitUntil([&] { return ::fcntl(fd, F_SETLK, &lock) == 0; }, left) && ::fstat(fd, &held) == 0 &&
        ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  ADD_FAILURE() << "the node had no lock of " << path << " within 2 minutes";
  return -1;
}

bool WriteAtEnd(int fd, const std::string& bytes, int64_t* position) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (position != nullptr) *position = end;
  return end >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), end) == static_cast<ssize_t>(bytes.size());
}

// Posts the message and closes the files, as a node does; false when a call failed.
bool PostMessage(const std::string& msgs, const std::string& file, bool locking, Post& post) {
  const std::string brdPath = msgs + "/" + file + ".BRD", mixPath = msgs + "/" + file + ".MIX";
  const int brd = locking ? OpenLocked(brdPath) : ::open(brdPath.c_str(), O_RDWR);
  if (brd < 0) return false;
  if (locking) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  post.position = ::lseek(brd, 0, SEEK_END);
  bool ok = WriteAtEnd(brd, post.Message(), nullptr);
  const int mix = ::open(mixPath.c_str(), O_RDWR);
  ok = ok && mix >= 0 && WriteAtEnd(mix, post.Record(), nullptr);
  if (mix >= 0) ::close(mix);
  if (locking) {
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    ::fcntl(brd, F_SETLK, &unlock);
  }
  ::close(brd);
  return ok;
}

// A node posts at a random moment of a pack of a large base (before it, during it
// or after it). The base ends as its old form or its packed form with the post after
// it, and the run says which: packed, or the base was in use (exit code 11) and is
// left as the node made it. No post is ever lost, whether the node locks or not.
class PostDuringPackE2eTest : public LiveSystemE2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PostDuringPackE2eTest, ThePostIsAlwaysKept) {
  const bool locking = GetParam();
  const Base big = TextBase("BIG", 20000, 1024);
  const Form packedBig = PackedForm(big);
  const fixture::TempDir pristine;  // each attempt packs a copy of it
  WritePristine(pristine, {big});
  CopyBbs(pristine);
  const Form oldBig = FormOf("BIG");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(e2e::RunVendol(dir->path(), {"0"}).exitCode, 0);
  const auto duration = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261216);
  std::uniform_int_distribution<long> moment(0, duration.count() * 13 / 10);
  int packed = 0, inUse = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    CopyBbs(pristine);
    e2e::StartedRun run = e2e::StartVendol(dir->path(), {"0", "/L:run.log"});
    std::this_thread::sleep_for(microseconds(moment(random)));
    Post post{"posted while the base was packed, attempt " + std::to_string(attempt)};
    ASSERT_TRUE(PostMessage(dir->Path("MSGS"), "BIG", locking, post));
    const e2e::RunOutput output = e2e::FinishVendol(run);
    ASSERT_TRUE(e2e::PostKept(FormOf("BIG"), oldBig, packedBig, output.exitCode, post))
        << "attempt " << attempt << ": " << output.output << output.errors;
    if (output.exitCode == 11) {
      EXPECT_NE(ReadFile(dir->Path("run.log")).find("  Error:  Message base is in use.\r\n"), std::string::npos);
    }
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{}) << "attempt " << attempt;
    (output.exitCode == 0 ? packed : inUse)++;
  }
  std::printf("50 posts during %ld us packs: %d packed, %d bases in use\n", static_cast<long>(duration.count()), packed,
              inUse);
}

INSTANTIATE_TEST_SUITE_P(Nodes, PostDuringPackE2eTest, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Locking" : "NotLocking"); });

TEST_F(LiveSystemE2eTest, ABaseAnotherProgramHoldsLockedIsLeftAlone) {
  MakeBbs({TextBase("HELD", 30, 100), TextBase("FREE", 30, 100)});
  const Form held = FormOf("HELD");
  const int fd = ::open(Msgs("HELD.MIX").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 100;  // a lock on one record is enough
  lock.l_len = 25;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
  const e2e::RunOutput run = e2e::RunVendol(dir->path(), {"=", "/L:run.log"});
  ::close(fd);
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_EQ(FormOf("HELD"), held);
  EXPECT_EQ(FormOf("FREE"), PackedForm(TextBase("FREE", 30, 100)));
  const std::string log = ReadFile(dir->Path("run.log"));
  EXPECT_NE(log.find(" Base #0:  \"HELD\"\r\n  Error:  Message base is in use.\r\n"), std::string::npos) << log;
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// While another run holds the BBS, nothing is touched: not the log, not even a
// replace that an earlier run left to be finished.
TEST_F(LiveSystemE2eTest, NothingIsTouchedWhileAnotherRunHoldsTheLock) {
  const Base base = TextBase("GENERAL", 10, 50);
  MakeBbs({base});
  const Form old = FormOf("GENERAL"), packed = PackedForm(base);
  fixture::WriteFile(Msgs("TEMP$$$$.IDX"), packed.mix);
  fixture::WriteFile(Msgs("TEMP$$$$.MSG"), packed.brd);
  // A replace cut short by a rename of the index alone.
  const std::string record = "VENDOL REPLACE 3\n" + std::filesystem::canonical(Msgs("GENERAL.MIX")).string() + "\n" +
                             std::filesystem::canonical(Msgs("GENERAL.BRD")).string() + "\n" +
                             fixture::FileIdentity(Msgs("TEMP$$$$.IDX")) + "\n" + fixture::FileIdentity(Msgs("TEMP$$$$.MSG")) + "\n" +
                             fixture::FileIdentity(Msgs("GENERAL.MIX")) + "\n" + fixture::FileIdentity(Msgs("GENERAL.BRD")) + "\nEND\n";
  std::filesystem::rename(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.MIX"));
  fixture::WriteFile(Msgs("TEMP$$$$.RPL"), record);

  const int lock = ::open(dir->Path("MSGS").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const e2e::RunOutput locked = e2e::RunVendol(dir->path(), {"0", "/L:run.log"});
  EXPECT_EQ(locked.exitCode, 15) << locked.output;
  EXPECT_NE(locked.output.find(kAnotherRun), std::string::npos) << locked.output;
  EXPECT_FALSE(std::filesystem::exists(dir->Path("run.log"))) << "a run that touched nothing wrote no log";
  EXPECT_EQ(FormOf("GENERAL"), (Form{packed.mix, old.brd}));
  EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.RPL")), record);
  EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.MSG")), packed.brd);
  ::close(lock);

  const e2e::RunOutput free = e2e::RunVendol(dir->path(), {"0"});
  EXPECT_EQ(free.exitCode, 0) << free.output;
  EXPECT_NE(free.output.find("Finished the interrupted replace of GENERAL.MIX and GENERAL.BRD."), std::string::npos)
      << free.output;
  EXPECT_EQ(FormOf("GENERAL"), packed);
}

// Base files that are symbolic links: the files they point to are packed and the
// links stay links, as the BBS follows them.
TEST_F(LiveSystemE2eTest, LinkedBaseFilesArePackedThroughTheirLinks) {
  const Base base = TextBase("LINKED", 40, 80);
  MakeBbs({base});
  std::filesystem::create_directory(dir->Path("STORE"));
  for (const char* ext : {".MIX", ".BRD"}) {
    std::filesystem::rename(Msgs(std::string("LINKED") + ext), dir->Path(std::string("STORE/linked") + ext));
    std::filesystem::create_symlink(std::string("../STORE/linked") + ext, Msgs(std::string("LINKED") + ext));
  }
  const e2e::RunOutput run = e2e::RunVendol(dir->path(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::is_symlink(Msgs("LINKED.MIX")));
  EXPECT_TRUE(std::filesystem::is_symlink(Msgs("LINKED.BRD")));
  EXPECT_EQ(FormOf("LINKED"), PackedForm(base));
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// A run killed between the two swaps of a linked base (strace stands in for the
// kill, at the second swap): the record names the files the links lead to, outside
// the message directory, and the next run settles the replace through the links
// (the half-made swap goes back) and packs the base.
TEST_F(LiveSystemE2eTest, AReplaceOfLinkedBaseFilesCutShortIsSettledByTheNextRun) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const Base base = TextBase("LINKED", 40, 80);
  MakeBbs({base});
  const Form old = FormOf("LINKED");
  std::filesystem::create_directory(dir->Path("STORE"));
  for (const char* ext : {".MIX", ".BRD"}) {
    std::filesystem::rename(Msgs(std::string("LINKED") + ext), dir->Path(std::string("STORE/linked") + ext));
    std::filesystem::create_symlink(std::string("../STORE/linked") + ext, Msgs(std::string("LINKED") + ext));
  }
  const e2e::RunOutput killed = e2e::RunVendolUnderStrace(
      dir->path(),
      {"-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2", "-e", "inject=renameat2:signal=KILL:when=2"},
      {"0"});
  ASSERT_TRUE(std::filesystem::exists(Msgs("TEMP$$$$.RPL"))) << killed.output << killed.errors;
  ASSERT_EQ(FormOf("LINKED"), (Form{PackedForm(base).mix, old.brd})) << "the index alone was swapped";

  const e2e::RunOutput next = e2e::RunVendol(dir->path(), {"0"});
  EXPECT_EQ(next.exitCode, 0) << next.output << next.errors;
  EXPECT_EQ(next.errors, "");
  EXPECT_TRUE(std::filesystem::is_symlink(Msgs("LINKED.MIX")));
  EXPECT_TRUE(std::filesystem::is_symlink(Msgs("LINKED.BRD")));
  EXPECT_EQ(FormOf("LINKED"), PackedForm(base));
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// A link to a file on another file system cannot be replaced by a rename: the
// base is refused before anything is read.
TEST_F(LiveSystemE2eTest, ABaseOnAnotherFileSystemIsRefused) {
  const std::string elsewhere = "/dev/shm/vendol-e2e-" + std::to_string(::getpid());
  struct stat shm {}, here {};
  MakeBbs({TextBase("FAR", 10, 50)});
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir->path().c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(Msgs("FAR.BRD"), elsewhere + "/FAR.BRD");
  std::filesystem::remove(Msgs("FAR.BRD"));
  std::filesystem::create_symlink(elsewhere + "/FAR.BRD", Msgs("FAR.BRD"));
  const std::string brd = ReadFile(Msgs("FAR.BRD")), mix = ReadFile(Msgs("FAR.MIX"));
  const e2e::RunOutput run = e2e::RunVendol(dir->path(), {"0", "/L:run.log"});
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_NE(ReadFile(dir->Path("run.log")).find("  Error:  Unable to create temporary files.\r\n"), std::string::npos);
  EXPECT_NE(run.errors.find("vendol: base #0 \"FAR\": Unable to create temporary files. (" + elsewhere +
                            "/FAR.BRD: replace: on another file system than "),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(ReadFile(Msgs("FAR.BRD")), brd);
  EXPECT_EQ(ReadFile(Msgs("FAR.MIX")), mix);
  EXPECT_TRUE(std::filesystem::is_symlink(Msgs("FAR.BRD")));
  std::filesystem::remove_all(elsewhere);
}

// A log that is a link is reduced in the file it points to; the link stays.
TEST_F(LiveSystemE2eTest, ALinkedLogIsReducedThroughItsLink) {
  MakeBbs({TextBase("GENERAL", 4, 20)});
  std::string old;
  for (int i = 0; i < 60; ++i) old += std::string(79, '-') + "\r\n old record " + std::to_string(i) + std::string(40, '.') + "\r\n";
  std::filesystem::create_directory(dir->Path("LOGS"));
  fixture::WriteFile(dir->Path("LOGS/real.log"), old);
  std::filesystem::create_symlink("LOGS/real.log", dir->Path("pack.log"));
  const e2e::RunOutput run = e2e::RunVendol(dir->path(), {"0", "/L:pack.log", "/S:2"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::is_symlink(dir->Path("pack.log")));
  const std::string log = ReadFile(dir->Path("LOGS/real.log"));
  EXPECT_LT(log.size(), old.size());
  EXPECT_NE(log.find(" Shrank log from "), std::string::npos) << log;
  EXPECT_FALSE(fixture::FileExists(dir->Path("LOGS/LOGSIZE.$$$")));
  EXPECT_FALSE(fixture::FileExists(dir->Path("LOGSIZE.$$$")));
}

// A file-size limit makes the write fail instead of ending the run: the base that
// outgrows it fails cleanly and the next one is packed.
TEST_F(LiveSystemE2eTest, AFileSizeLimitFailsTheBaseAndTheRunGoesOn) {
  const Base big = TextBase("BIG", 400, 1000), small = TextBase("SMALL", 6, 10);
  MakeBbs({big, small});
  const Form oldBig = FormOf("BIG");
  e2e::StartedRun started = e2e::StartVendol(dir->path(), {"=", "/L:run.log"}, [] {
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  const e2e::RunOutput run = e2e::FinishVendol(started);
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_EQ(FormOf("BIG"), oldBig);
  EXPECT_EQ(FormOf("SMALL"), PackedForm(small));
  EXPECT_NE(ReadFile(dir->Path("run.log")).find("  Error:  Message file is damaged.\r\n"), std::string::npos);
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// Runs a pack of `base` under each address-space limit of `steps` (what `ulimit -v`
// sets), on a fresh copy of the BBS each time, until a run finishes with exit code
// 0; after each run the base is whole, old or packed, and no temporary file is
// left. `check` judges each run's outcome. True when a run finished.
bool AddressSpaceE2eTest::PackUnderEachLimit(const Base& base, const AddressSpaceSteps& steps,
                                           const std::function<void(rlim_t, const e2e::RunOutput&)>& check) {
  const Form packed = PackedForm(base);
  for (rlim_t kilobytes = steps.from; kilobytes <= steps.to; kilobytes += steps.step) {
    MakeBbs({base});
    const Form old = FormOf(base.fileName);
    const e2e::RunOutput run = RunWithAddressSpace(kilobytes, steps.args);
    check(kilobytes, run);
    const Form after = FormOf(base.fileName);
    EXPECT_TRUE(after == old || after == packed) << kilobytes << " KiB";
    EXPECT_TRUE(run.exitCode == 0 || after == old) << kilobytes << " KiB";
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{}) << kilobytes << " KiB";
    if (::testing::Test::HasFailure()) return false;
    if (run.exitCode == 0) return true;
  }
  return false;
}

// The line that a run ended by fault 102 comes with: what ran out, what to do, and
// that every base is whole (which the runs under each limit check).
bool SaysMemoryRanOut(const std::string& errors) {
  const size_t line = errors.find("vendol: the run ended on fault 102 while ");
  return line != std::string::npos &&
         errors.find(": memory ran out: free memory, or raise the run's memory limit (ulimit -v); every base is "
                     "whole: one in progress keeps its old files, or, where its replace had begun, the next run "
                     "finishes it\n",
                     line) != std::string::npos;
}

// Memory the system refuses, under an address-space limit, fails the base for
// memory as a budget too small does; it is never a fault in the middle of a base.
// The limits step through the range where the program can start but not finish.
TEST_F(AddressSpaceE2eTest, MemoryTheSystemRefusesFailsTheBase) {
  int failedForMemory = 0;
  const bool finished = PackUnderEachLimit(
      TextBase("BIG", 3000, 1500), {5000, 40000, 250, {"0", "/L:run.log"}},
      [&](rlim_t kilobytes, const e2e::RunOutput& run) {
        const size_t faultLine = run.output.find("Fault 102: memory exhausted while ");
        const bool startUpFault = run.exitCode == 102 && faultLine != std::string::npos &&
                                  run.output.find("message base", faultLine) == std::string::npos &&
                                  SaysMemoryRanOut(run.errors);
        const bool cannotLoad = run.exitCode == 127;  // too little even to load the program
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 9 || startUpFault || cannotLoad)
            << kilobytes << " KiB: " << run.output;
        if (run.exitCode == 9) {
          ++failedForMemory;
          EXPECT_NE(ReadFile(dir->Path("run.log")).find("  Error:  Insufficient memory to process index.\r\n"),
                    std::string::npos);
        }
      });
  EXPECT_TRUE(finished) << "no limit up to 40000 KiB let the pack finish";
  EXPECT_GT(failedForMemory, 0) << "no limit made the base fail for memory";
}

// The same in fine steps from the lowest limit at which the program loads:
// wherever memory runs out, even before the C++ runtime could set aside its
// reserve for throwing std::bad_alloc, the run ends through the fault report (102)
// or fails the base (9), never by abort with the runtime's own message.
TEST_F(AddressSpaceE2eTest, MemoryRunningOutAnywhereEndsInTheProgramsOwnWay) {
  int endedForMemory = 0;
  bool shown = false;
  const bool finished = PackUnderEachLimit(
      TextBase("SMALL", 30, 100), {5000, 16000, 16, {"=", "/L:run.log"}},
      [&](rlim_t kilobytes, const e2e::RunOutput& run) {
        const bool reported = run.exitCode == 102 &&
                              run.output.find("You have encountered a bug") != std::string::npos &&
                              run.output.find("Fault 102: memory exhausted while ") != std::string::npos &&
                              SaysMemoryRanOut(run.errors);
        if (reported && !shown) {
          std::cout << "[ line     ] fault 102 at " << kilobytes << " KiB: " << run.errors;
          shown = true;
        }
        // The dynamic loader gives up before main: 127, and its own words on standard
        // error; which of its messages depends on where in loading the limit falls.
        const bool loaderMessage = run.errors.find("error while loading shared libraries") != std::string::npos ||
                                   run.errors == "out of memory\n";
        const bool cannotLoad = run.exitCode == 127 && run.output.empty() && loaderMessage;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 9 || reported || cannotLoad)
            << kilobytes << " KiB: exit code " << run.exitCode << "\n" << run.output << run.errors;
        if (run.exitCode == 9 || run.exitCode == 102) ++endedForMemory;
      });
  EXPECT_TRUE(finished) << "no limit up to 16000 KiB let the pack finish";
  EXPECT_GT(endedForMemory, 0) << "no limit was between loading and finishing";
}

// Standard output that goes away (`vendol = | head -c 10`) ends the run with fault
// 100 at the next line it writes, its report on standard error; whenever that
// comes, the base is whole and no temporary file is left.
TEST_F(LiveSystemE2eTest, AVanishedPipeEndsWithFaultHundred) {
  const Base base = TextBase("GENERAL", 30, 40);
  MakeBbs({base});
  const Form old = FormOf("GENERAL");
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    if (::chdir(dir->path().c_str()) != 0) _exit(127);
    ::execl(VENDOL_BINARY, VENDOL_BINARY, "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  constexpr size_t kHead = 10;
  EXPECT_EQ(e2e::ReadPipe(out[0], kHead, deadline).size(), kHead);
  ::close(out[0]);  // what `head -c 10` does once it has its bytes
  const std::string errors = e2e::ReadPipe(err[0], std::string::npos, deadline);
  ::close(err[0]);
  const int code = e2e::WaitForChild(child, deadline);
  ASSERT_TRUE(code >= 0 && code < 1000)
      << (code == e2e::kNoEnd ? std::string("not ended within 2 minutes: the test killed it")
                              : "ended by signal " + std::to_string(code - 1000));
  EXPECT_EQ(code, 100) << errors;
  EXPECT_NE(errors.find("Fault 100: console output failed"), std::string::npos) << errors;
  const Form after = FormOf("GENERAL");
  EXPECT_TRUE(after == old || after == PackedForm(base));
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vendol
