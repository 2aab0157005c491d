// Cuts the power after every operation of a whole run, on the memory file system,
// in every state the disk may then be in (crash_states.h), and runs the program
// again on each: the run after a power cut must finish what was begun or leave it
// undone, losing and mixing nothing (crash_judge.h).
//
// The default test run packs a small BBS. VENDOL_CRASH_FULL=1 packs a larger one,
// adds a run with /T, and also cuts the power during the run that
// follows each cut (a crash during the recovery), judged after a third run. A state
// that loses, mixes or leaves a base stuck fails the test in either mode;
// VENDOL_CRASH_STRICT=1 also fails on a cut log line, which the default only counts
// (the log is appended to as it always was, and never synced).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crash_judge.h"
#include "fixture/crash_states.h"
#include "in_memory_run.h"

namespace vendol {
namespace {

using fixture::CrashState;
using fixture::MemoryFileSystem;
using fixture::Ordering;

bool EnvironmentSays(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string(value) == "1";
}

struct CrashMode {
  std::vector<std::string> args;
  Ordering ordering;
  // The file system cannot exchange two names: the run renames.
  bool renames = false;
  // The disk is mounted again after the cut, as FUSE file systems number inodes:
  // afresh, in the order the files are met.
  bool remount = false;
};

// The file system the run after a cut finds.
MemoryFileSystem AfterTheCut(const CrashState& state, const CrashMode& mode) {
  fixture::FsImage image = state.image;
  if (mode.remount) image.inodes.clear();
  MemoryFileSystem fs(image, kMemoryRoot);
  if (mode.renames) fs.RefuseExchanges();
  return fs;
}

struct Cut {
  long at = 0;  // the operation after which the power went
  CrashState state;
};

// Every distinct state a power cut may leave at any operation of the run, in order
// of the first cut that leaves it.
std::vector<Cut> CutEverywhere(MemoryFileSystem& fs, const CrashMode& mode, RunOutput* output, long* operations) {
  std::vector<Cut> cuts;
  std::set<uint64_t> seen;
  fs.SetChangeObserver([&](long n) {
    for (CrashState& s : fixture::CrashStates(fs, mode.ordering, static_cast<uint64_t>(n))) {
      if (seen.insert(s.hash).second) cuts.push_back({n, std::move(s)});
    }
  });
  *output = RunInMemory(fs, mode.args);
  fs.SetChangeObserver(nullptr);
  *operations = fs.ChangeCount();
  return cuts;
}

class PowerCutTest : public ::testing::TestWithParam<CrashMode> {
 protected:
  bool ReducesLog() const {
    for (const std::string& arg : GetParam().args) {
      if (arg.rfind("/S:", 0) == 0) return true;
    }
    return false;
  }

  // Runs the program on the state and judges it; with `again`, cuts that run too.
  void RunAfter(const std::string& where, const CrashState& state, bool again) {
    MemoryFileSystem fs = AfterTheCut(state, GetParam());
    if (!again) {
      Count(where + " " + state.how, JudgeNextRun(bbs_, fs, RunInMemory(fs, GetParam().args), ReducesLog()));
      return;
    }
    RunOutput output;
    long operations = 0;
    const std::vector<Cut> cuts = CutEverywhere(fs, GetParam(), &output, &operations);
    Count(where + " " + state.how, JudgeNextRun(bbs_, fs, output, ReducesLog()));
    for (const Cut& cut : cuts) {
      if (recoveryStates_.insert(cut.state.hash).second) {
        RunAfter(where + " then at recovery operation " + std::to_string(cut.at), cut.state, false);
      }
    }
  }

  void Count(const std::string& where, const Judgement& judgement) {
    ++verdicts_[judgement.verdict];
    if (judgement.verdict != Verdict::Sound && findings_.size() < 40) {
      findings_.push_back(std::string(VerdictName(judgement.verdict)) + ": " + where + ":" + judgement.detail);
    }
  }

  CrashBbs bbs_ = MakeCrashBbs(EnvironmentSays("VENDOL_CRASH_FULL"));
  std::map<Verdict, long> verdicts_;
  std::vector<std::string> findings_;
  std::set<uint64_t> recoveryStates_;
};

TEST_P(PowerCutTest, EveryStateAPowerCutLeavesEndsOldOrPacked) {
  const bool full = EnvironmentSays("VENDOL_CRASH_FULL");
  MemoryFileSystem fs;
  if (GetParam().renames) fs.RefuseExchanges();
  LoadInto(bbs_, fs);
  RunOutput output;
  long operations = 0;
  const std::vector<Cut> cuts = CutEverywhere(fs, GetParam(), &output, &operations);
  const Judgement uncut = JudgeNextRun(bbs_, fs, output, ReducesLog());
  ASSERT_EQ(uncut.verdict, Verdict::Sound) << uncut.detail << output.notes;

  for (const Cut& cut : cuts) RunAfter("cut after operation " + std::to_string(cut.at), cut.state, full);

  const bool reordering = GetParam().ordering == Ordering::Reordering;
  std::printf("%s%s%s%s: %ld cut points, %zu distinct crash states, %zu during recovery; sound %ld, stuck %ld, "
              "torn log %ld, lost or mixed %ld\n",
              reordering ? "reordering" : "in order", ReducesLog() ? " (log reduced)" : "",
              GetParam().renames ? " (renames)" : "", GetParam().remount ? " (remounted)" : "", operations, cuts.size(),
              recoveryStates_.size(), verdicts_[Verdict::Sound], verdicts_[Verdict::Stuck],
              verdicts_[Verdict::TornLog], verdicts_[Verdict::Lost]);
  for (const std::string& finding : findings_) std::printf("  %s\n", finding.c_str());
  RecordProperty("cut_points", static_cast<int>(operations));
  RecordProperty("crash_states", static_cast<int>(cuts.size()));

  const bool strict = EnvironmentSays("VENDOL_CRASH_STRICT");
  EXPECT_EQ(verdicts_[Verdict::Lost], 0);
  EXPECT_EQ(verdicts_[Verdict::Stuck], 0);
  if (strict) {
    EXPECT_EQ(verdicts_[Verdict::TornLog], 0);
  }
}

std::vector<CrashMode> Modes() {
  std::vector<std::vector<std::string>> runs = {
      {"="}, {"=", "/F", "/L:run.log"}, {"=", "/A", "/L:run.log"}, {"=", "/L:run.log", "/S:1"}};
  if (EnvironmentSays("VENDOL_CRASH_FULL")) runs.push_back({"=", "/A", "/T", "/L:run.log", "/S:2"});
  std::vector<CrashMode> modes;
  for (Ordering ordering : {Ordering::InOrder, Ordering::Reordering}) {
    for (const std::vector<std::string>& args : runs) modes.push_back({args, ordering});
    // Where names cannot be exchanged, and where a remount numbers the files anew.
    modes.push_back({runs[0], ordering, true, false});
    modes.push_back({runs[0], ordering, false, true});
    modes.push_back({runs[1], ordering, true, true});
  }
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCutTest, ::testing::ValuesIn(Modes()));

}  // namespace
}  // namespace vendol
