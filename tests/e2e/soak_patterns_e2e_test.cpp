// The live soak's ways of using a base while Vendol packs it, beyond a node that
// posts (posting_node_e2e_test.cpp): nodes that keep reading it, a run stopped
// from the terminal and continued, a run killed near its swap, a node that opens
// the base between the swaps, and a run whose leases are refused. In each, a node
// posts, and the post is kept in the packed base (exit code 0) or in the base left
// as it was (exit code 11); the next run packs it (e2e/soak.h).
//
// VENDOL_NODE_TRIES sets the tries per pattern (scripts/soak.sh asks for 100).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include "e2e/node_during_swap.h"
#include "e2e/node_process.h"
#include "e2e/program_in_child.h"
#include "e2e/run_binary.h"
#include "e2e/soak.h"
#include "fixture/faulty_file_system.h"
#include "run/program.h"

namespace vendol::e2e {
namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

int64_t MicrosSince(steady_clock::time_point start) {
  return std::chrono::duration_cast<microseconds>(steady_clock::now() - start).count();
}

// A node that only reads, as the node of a caller reading mail does: it opens both
// files of the base, reads a little and closes them, every 100 ms from its start
// until it is stopped. What it saw is kept in memory shared with the test.
class ReadingNode final {
 public:
  struct Seen {
    std::atomic<int64_t> opens{0}, failed{0}, slowestOpen{0};  // slowest in microseconds
  };

  // base: the base's path without extension; firstAfter: microseconds before its
  // first open.
  ReadingNode(const std::string& base, int64_t firstAfter) {
    void* shared = ::mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    seen_ = new (shared) Seen;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::usleep(static_cast<useconds_t>(firstAfter));
      for (;;) {
        for (const char* extension : {".MIX", ".BRD"}) ReadOnce(base + extension);
        ::usleep(100000);
      }
    }
  }
  ~ReadingNode() {
    Stop();
    if (seen_ != nullptr) ::munmap(seen_, sizeof(Seen));
  }
  bool started() const { return pid_ > 0; }
  void Stop() {
    if (pid_ > 0) KillAndReap(pid_);
    pid_ = -1;
  }
  const Seen& seen() const { return *seen_; }

 private:
  void ReadOnce(const std::string& path) {
    const auto start = steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    const int64_t spent = MicrosSince(start);
    int64_t slowest = seen_->slowestOpen.load();
    while (spent > slowest && !seen_->slowestOpen.compare_exchange_weak(slowest, spent)) {
    }
    char bytes[64];
    if (fd < 0 || ::pread(fd, bytes, sizeof bytes, 0) < 0) ++seen_->failed;
    if (fd >= 0) ::close(fd);
    ++seen_->opens;
  }

  Seen* seen_ = nullptr;
  pid_t pid_ = -1;
};

class SoakPatternsE2eTest : public SoakTest {
 protected:
  std::string Try(const char* pattern, int attempt) const {
    return std::string(pattern) + " try " + std::to_string(attempt);
  }
  std::string Text(const char* pattern, int attempt) const { return "posted in the " + Try(pattern, attempt); }
  // Sleeps until `micros` after `start`.
  static void SleepUntil(steady_clock::time_point start, int64_t micros) {
    std::this_thread::sleep_until(start + microseconds(micros));
  }
};

// A node that reads the base every 100 ms throughout the run, first at a random
// moment of the pack, and one that posts at a random moment: no read fails and the
// post is kept; the counts tell how often the base was packed all the same.
TEST_F(SoakPatternsE2eTest, ANodeReadingThroughoutLosesNoPost) {
  int64_t reads = 0, failedReads = 0;
  for (int attempt = 0; attempt < tries_; ++attempt) {
    FreshBbs();
    ReadingNode reader(Msgs("BIG"), Moment(0, packMicros_));  // the first read during the pack
    ASSERT_TRUE(reader.started());
    NodeProcess node;
    const std::string text = Text("readers", attempt);
    const int64_t moment = Moment(0, packMicros_ * 13 / 10);
    StartedRun run = StartVendol(dir->path(), {"0"});
    ASSERT_TRUE(node.Start("random", dir->Path("MSGS"), "BIG", moment, text));
    const NodeResult result = node.Finish();
    const RunOutput output = FinishVendol(run);
    reader.Stop();
    reads += reader.seen().opens.load();
    failedReads += reader.seen().failed.load();
    CountOpen(reader.seen().slowestOpen.load());
    ASSERT_TRUE(result.posted) << Try("readers", attempt) << ": the node did not post: " << result.line;
    CountOpen(result.openBrdMicros);
    Judge(Try("readers", attempt) + ", post at " + std::to_string(moment) + " us (" + result.line + ")",
          output.exitCode, fixture::NodePost{text, result.position}, output.output + output.errors);
  }
  EXPECT_EQ(failedReads, 0) << "of " << reads << " reads";
  Report("readers", std::to_string(reads) + " reads, " + std::to_string(failedReads) + " failed");
}

// The run stopped with SIGTSTP at a random moment and continued 50 to 300 ms later,
// while a node posts at a random moment: while stopped the run holds no lease (an
// open that a lease would hold back goes through at once), and it ends 0 or 11.
TEST_F(SoakPatternsE2eTest, AStoppedRunHoldsNothingAndLosesNoPost) {
  int stoppedRuns = 0;
  for (int attempt = 0; attempt < tries_; ++attempt) {
    FreshBbs();
    const int64_t stopAt = Moment(0, packMicros_), pause = Moment(50000, 300000);
    const int64_t moment = Moment(0, (packMicros_ + pause) * 13 / 10);
    const std::string text = Text("stop", attempt);
    NodeProcess node;
    // A process group of its own, as a shell gives a job: a stop is then not dropped
    // as one sent to an orphaned group.
    StartedRun run = StartVendol(dir->path(), {"0"}, [] { (void)::setpgid(0, 0); });
    const auto start = steady_clock::now();
    ASSERT_TRUE(node.Start("random", dir->Path("MSGS"), "BIG", moment, text));
    SleepUntil(start, stopAt);
    if (StillRunning(run)) {
      ::kill(run.pid, SIGTSTP);
      bool stopped = false;
      const bool settled = WaitUntil(
          [&] { return (stopped = ProcessState(run.pid) == 'T') || !StillRunning(run); }, std::chrono::seconds(10));
      EXPECT_TRUE(settled) << Try("stop", attempt) << ": the run neither stopped nor ended";
      if (stopped) {
        ++stoppedRuns;
        bool held = false;
        for (const char* name : {"BIG.MIX", "BIG.BRD"}) {
          const int fd = ::open(Msgs(name).c_str(), O_RDWR | O_NONBLOCK);
          if (fd < 0) held = true;
          if (fd >= 0) ::close(fd);
          EXPECT_GE(fd, 0) << Try("stop", attempt) << ": " << name << " is still leased by the stopped run";
        }
        if (held) ++counts_.stuck;
        std::this_thread::sleep_for(microseconds(pause));
      }
      if (!run.exited) ::kill(run.pid, SIGCONT);  // not a pid already waited for
    }
    const NodeResult result = node.Finish();
    const RunOutput output = FinishVendol(run);
    ASSERT_TRUE(result.posted) << Try("stop", attempt) << ": the node did not post: " << result.line;
    CountOpen(result.openBrdMicros);
    Judge(Try("stop", attempt) + ", stop at " + std::to_string(stopAt) + " us for " + std::to_string(pause) +
              " us, post at " + std::to_string(moment) + " us (" + result.line + ")",
          output.exitCode, fixture::NodePost{text, result.position}, output.output + output.errors);
  }
  Report("stop", std::to_string(stoppedRuns) + " stopped while running");
}

// Where a kill left the run: before the replace record, with it on disk (between
// the record and the end of the replace, around the swap), or after the replace.
enum class KillLanding { kEarly, kAtTheReplace, kLate };

// The run killed at a random moment near the end of a pack, where the swap is,
// while a node posts around that moment; the next run finishes or undoes what the
// kill left, and the base is the old or the packed one with the post.
TEST_F(SoakPatternsE2eTest, AKillNearTheSwapLeavesTheBaseWhole) {
  // Runs vary by some milliseconds: the aim starts in the last fifth of the shortest
  // of a few runs, timed from the start as the tries are, and each kill moves it a
  // little towards the replace (later after a kill before the replace record,
  // earlier after one that came once the base was replaced).
  int64_t pack = packMicros_;
  for (int i = 0; i < 3; ++i) {
    FreshBbs();
    StartedRun run = StartVendol(dir->path(), {"0"});
    const auto start = steady_clock::now();
    ASSERT_EQ(FinishVendol(run).exitCode, 0);
    pack = std::min(pack, MicrosSince(start));
  }
  int64_t aim = pack * 9 / 10;
  int landed[3] = {0, 0, 0};
  for (int attempt = 0; attempt < tries_; ++attempt) {
    FreshBbs();
    const int64_t killAt = std::max<int64_t>(0, aim + Moment(-pack / 20, pack / 20));
    const int64_t moment = std::max<int64_t>(0, killAt + Moment(-pack / 10, pack / 10));
    const std::string text = Text("killatswap", attempt);
    NodeProcess node;
    StartedRun run = StartVendol(dir->path(), {"0"});
    const auto start = steady_clock::now();
    ASSERT_TRUE(node.Start("random", dir->Path("MSGS"), "BIG", moment, text));
    SleepUntil(start, killAt);
    ::kill(run.pid, SIGKILL);  // not yet waited for: an ended run is still there to take it
    const RunOutput first = FinishVendol(run);
    if (first.exitCode == 1000 + SIGKILL) {
      // The packed index is a third shorter than the old one, whatever the node adds.
      const KillLanding landing = fixture::FileExists(Msgs("TEMP$$$$.RPL")) ? KillLanding::kAtTheReplace
                                  : FormOf("BIG").mix.size() < old_.mix.size() ? KillLanding::kLate
                                                                               : KillLanding::kEarly;
      ++landed[static_cast<int>(landing)];
      if (landing == KillLanding::kEarly) aim += pack / 50;
      if (landing == KillLanding::kLate) aim -= pack / 50;
    } else {
      aim -= pack / 50;  // the run had ended
    }
    aim = std::clamp(aim, pack * 7 / 10, pack * 11 / 10);
    const NodeResult result = node.Finish();
    ASSERT_TRUE(result.posted) << Try("killatswap", attempt) << ": the node did not post: " << result.line;
    CountOpen(result.openBrdMicros);
    const RunOutput second = RunVendol(dir->path(), {"0"});
    const std::string what = Try("killatswap", attempt) + ", kill at " + std::to_string(killAt) + " us, post at " +
                             std::to_string(moment) + " us (" + result.line + ")";
    if (second.exitCode == 10 && second.output.find("interrupted replace") != std::string::npos) {
      ++counts_.stuck;
      ADD_FAILURE() << what << ": the next run stopped at the interrupted replace\n" << second.output << second.errors;
      continue;
    }
    Judge(what, second.exitCode, fixture::NodePost{text, result.position}, second.output + second.errors);
  }
  const int killed = landed[0] + landed[1] + landed[2];
  Report("killatswap", std::to_string(killed) + " killed: " + std::to_string(landed[0]) + " before the replace, " +
                           std::to_string(landed[1]) + " with the replace record, " + std::to_string(landed[2]) +
                           " after; the shortest run took " + std::to_string(pack) + " us");
}

// A node that opens the base during the swap, through the file-system seam: by the
// .MIX's name between the two swaps, or by the .BRD's path resolved before the run
// after both, in turn. It waits until the swap is finished or undone, and its post
// is kept.
TEST_F(SoakPatternsE2eTest, ANodeBetweenTheSwapsKeepsItsPost) {
  for (int attempt = 0; attempt < tries_; ++attempt) {
    FreshBbs();
    const SwapOpen& open = attempt % 2 == 0 ? kIndexFirstBetweenTheSwaps : kResolvedTextAfterBothSwaps;
    const std::string text = Text("betweenswaps", attempt);
    SwapNodeReport report;
    const int code = RunWithNodeDuringSwap(dir->path(), open, Msgs("BIG"), text, &report);
    const std::string what = Try("betweenswaps", attempt) + " (" + open.name + ")";
    ASSERT_GE(report.position, 0) << what << ": the node did not post; exit code " << code;
    CountOpen(report.openMicros);
    Judge(what, code, fixture::NodePost{text, report.position}, "");
  }
  Report("betweenswaps");
}

// Leases refused, as for a run by a user who does not own the files: a node that
// locks before it writes, holding the base open from before the run or opening it
// at a random moment, in turn, loses no post; a base open at the swap is left (11).
TEST_F(SoakPatternsE2eTest, WithoutLeasesALockingNodeLosesNoPost) {
  for (int attempt = 0; attempt < tries_; ++attempt) {
    FreshBbs();
    const char* pattern = attempt % 2 == 0 ? "held" : "random";
    const int64_t moment = Moment(0, packMicros_ * 13 / 10);
    const std::string text = Text("noleases", attempt);
    NodeProcess node;
    ASSERT_TRUE(node.Start(pattern, dir->Path("MSGS"), "BIG", moment, text));
    if (pattern == std::string("held")) {
      ASSERT_TRUE(node.WaitReady()) << Try("noleases", attempt);
    }
    fixture::FaultyFileSystem faulty;
    faulty.AddFault({fixture::FsOp::TakeLease, "", 0, -1});
    const int code = RunProgramInChild(dir->path(), faulty, nullptr,
                                       [](Platform& platform) { _exit(ExitStatus(RunProgram(platform, {"0"}))); });
    const NodeResult result = node.Finish();
    ASSERT_TRUE(result.posted) << Try("noleases", attempt) << ": the " << pattern
                               << " node did not post: " << result.line;
    CountOpen(result.openBrdMicros);
    Judge(Try("noleases", attempt) + ", " + pattern + " node at " + std::to_string(moment) + " us (" +
              result.line + ")",
          code, fixture::NodePost{text, result.position}, "");
  }
  Report("noleases");
}

}  // namespace
}  // namespace vendol::e2e
