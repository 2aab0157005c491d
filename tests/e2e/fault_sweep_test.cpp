// Fails file operation k of a whole run, for every k from the first operation to
// the last, with each repair mode, and checks that nothing is ever lost: every
// base is afterwards its old form or its correctly packed form (or, for a base
// with a bad message, the form the check left it in), temporary files are left
// only where the run had to protect them, the log keeps all it held, and a clean
// run afterwards brings every base to its packed form. Then the same for a run
// that ends at operation k as a kill ends it, and for a crash that loses the
// removals a run had not synced yet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "platform/files/kept_listings.h"
#include "platform/platform.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "run/program.h"

namespace vendol {
namespace {

using e2e::Form;
using fixture::Msg;
using fixture::Base;
using fixture::Bbs;
using fixture::kDeleted;
using fixture::kProtected;
using fixture::Message;
using fixture::ReadFile;

constexpr char kOldLog[] = "an older run's record\r\n";


Bbs SweepBbs() {
  Bbs bbs;
  Base a;
  a.name = "Alpha";
  a.fileName = "ALPHA";
  a.messages = {Msg("a0", kDeleted), Msg("a1"), Msg("a2", 0, 1), Msg("a3", kDeleted, 2), Msg(std::string(3000, 'x'))};
  a.placement = fixture::Placement::Reversed;
  Base b;
  b.name = "Beta";
  b.fileName = "BETA";
  b.messages = {Msg("b0"), Msg("b1", 0, 0)};
  Base c;
  c.name = "Gamma";
  c.fileName = "GAMMA";
  c.messageLimit = 2;
  c.messages = {Msg("c0", kProtected), Msg("c1"), Msg("c2"), Msg("")};
  Base d;
  d.name = "Delta";
  d.fileName = "DELTA";
  d.messages = {Msg("d0"), Msg("d1", kDeleted), Msg("d2"), Msg("d3", 0, 2)};
  d.messages[2].headerPos = 700000;  // a bad message: its header lies past the end
  bbs.bases = {a, b, c, d};
  return bbs;
}

// How a sweep runs the program: its arguments, and whether STATUS.DAT names the
// BBS's directories on a DOS drive (V:), so that mapping the drive is among the
// operations that fail.
struct SweepMode {
  std::vector<std::string> args;
  bool driveLetters = false;
};

constexpr char kDriveVariable[] = "VENDOL_DRIVE_V";
constexpr int kCrash = fixture::FaultyFileSystem::kCrashExitCode;

// Emulates a crash that loses the removals not yet synced. Removals come in
// stretches, each from the first removal after a directory sync to the next sync;
// in stretch `lost` they are not made, and the process ends where the stretch ends
// (at the sync that would make them durable, or when one of the names is made or
// renamed anew, or at the end of the run), so the disk holds what a crash may
// leave when none of them reached it. lost 0: every removal is made; Stretches()
// counts them.
class LostRemovalsFileSystem final : public ForwardingFileSystem {
 public:
  LostRemovalsFileSystem(FileSystem& inner, long lost) : ForwardingFileSystem(inner), lost_(lost) {}
  long Stretches() const { return stretches_; }

  IoResult Remove(const std::string& path) override {
    if (!inStretch_) ++stretches_;
    inStretch_ = true;
    if (stretches_ != lost_) return ForwardingFileSystem::Remove(path);
    held_.insert(path);
    return {};
  }
  IoResult Stat(const std::string& path, FileInfo* info) override {
    if (held_.count(path) == 0) return ForwardingFileSystem::Stat(path, info);
    *info = FileInfo{};  // the run sees its removal made
    return {};
  }
  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    if (kind == OpenKind::CreateFresh || kind == OpenKind::CreatePrivate) EndIfHeld(path);
    return ForwardingFileSystem::Open(path, kind, fd);
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    EndIfHeld(from);
    EndIfHeld(to);
    return ForwardingFileSystem::Rename(from, to);
  }
  IoResult Exchange(const std::string& a, const std::string& b) override {
    EndIfHeld(a);
    EndIfHeld(b);
    return ForwardingFileSystem::Exchange(a, b);
  }
  IoResult SyncDirectory(const std::string& dir) override {
    if (!held_.empty()) _exit(kCrash);
    inStretch_ = false;
    return ForwardingFileSystem::SyncDirectory(dir);
  }

 private:
  void EndIfHeld(const std::string& path) {
    if (held_.count(path) != 0) _exit(kCrash);
  }

  const long lost_;
  long stretches_ = 0;
  bool inStretch_ = false;
  std::set<std::string> held_;
};

// What goes wrong in a child's run (0: nothing): operation failAt fails, the run
// ends at operation crashAt, or the removals of stretch loseRemovals are lost.
struct ChildFaults {
  long failAt = 0;
  long crashAt = 0;
  long loseRemovals = 0;
};

// Runs the program in a child process (an unexpected fault ends a process) with the
// faults given. Returns the exit code; *operations gets the number of file
// operations (or, while removals may be lost, of stretches of removals) and
// *failedPath the path of the failed one.
int RunChild(const std::string& dir, const SweepMode& mode, const ChildFaults& faults, long* operations,
             std::string* failedPath) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::chdir(dir.c_str()) != 0) _exit(120);
    if (mode.driveLetters) ::setenv(kDriveVariable, dir.c_str(), 1);
    // A base a fault leaves "in use" is tried again at once: the wait before the
    // retry does no file operation, so the sweep sees the same operations without it.
    ::setenv("VENDOL_RETRY_WAIT", "0", 1);
    fixture::FaultyFileSystem fs;
    if (faults.failAt > 0) fs.FailNthOperation(faults.failAt);
    if (faults.crashAt > 0) fs.CrashAtNthOperation(faults.crashAt);
    LostRemovalsFileSystem losing(fs, faults.loseRemovals);
    // The listings kept for the run, as the program keeps them: their own questions
    // to the file system are among those that fail.
    KeptListings kept(faults.loseRemovals > 0 ? static_cast<FileSystem&>(losing) : fs);
    FileSystem& used = kept;
    std::string sink;
    std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
    FixedClock clock(DateTime{2026, 12, 16, 3, 10, 0, 0});
    MemoryBudget memory;
    ScriptedKeyboard keyboard;
    Platform platform{used, clock, memory, keyboard, *console};
    const int code = ExitStatus(RunProgram(platform, mode.args));
    const long counted = faults.loseRemovals > 0 ? losing.Stretches() : fs.OperationCount();
    const std::string report = std::to_string(counted) + "\n" +
                               (fs.FailedPaths().empty() ? std::string() : fs.FailedPaths().front());
    (void)!::write(fds[1], report.data(), report.size());
    _exit(code);
  }
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  const std::string report = e2e::ReadPipe(fds[0], std::string::npos, deadline);
  ::close(fds[0]);
  const int code = e2e::WaitForChild(child, deadline);
  if (code == e2e::kNoEnd) ADD_FAILURE() << "the run had not ended within 5 minutes; the test killed it";
  const size_t newline = report.find('\n');
  if (operations != nullptr) *operations = newline == std::string::npos ? -1 : std::stol(report.substr(0, newline));
  if (failedPath != nullptr) *failedPath = newline == std::string::npos ? "" : report.substr(newline + 1);
  return code;
}

// A packed base: records back to back in index order, each text right behind its header.
bool IsPackedLayout(const Form& form) {
  if (form.mix.size() % 25 != 0) return false;
  int64_t position = 0;
  for (size_t r = 0; r * 25 < form.mix.size(); ++r) {
    if (fixture::GetI32(form.mix, r * 25) != position) return false;
    if (static_cast<size_t>(position) + 344 > form.brd.size()) return false;
    if (fixture::GetI32(form.brd, static_cast<size_t>(position)) != position + 344) return false;
    position += 344 + fixture::GetU16(form.brd, static_cast<size_t>(position) + 4);
  }
  return static_cast<size_t>(position) == form.brd.size();
}

class FaultSweepTest : public ::testing::TestWithParam<SweepMode> {
 protected:
  void SetUp() override {
    bbs = SweepBbs();
    for (const Base& base : bbs.bases) {
      Base clean = base;
      for (Message& m : clean.messages) {
        if (m.headerPos) {  // what the check makes of a bad message
          m.headerPos.reset();
          m.status = kDeleted;
        }
      }
      const fixture::PackedBytes packed = fixture::ExpectedPack(clean);
      packedForms.push_back({packed.index, packed.text});
    }
  }

  void MakeBbs() {
    dir = std::make_unique<fixture::TempDir>();
    fixture::WriteBbs(dir->path(), bbs);
    fixture::WriteFile(dir->Path("run.log"), kOldLog);
    if (GetParam().driveLetters) {
      fixture::WriteFile(dir->Path("STATUS.DAT"), fixture::StatusRecordBytes("V:\\DATA\\", "V:\\MSGS\\"));
    }
    oldForms.clear();
    for (const Base& base : bbs.bases) oldForms.push_back(FormOf(base));
  }

  Form FormOf(const Base& base) const {
    return {ReadFile(dir->Path("MSGS/" + base.fileName + ".MIX")), ReadFile(dir->Path("MSGS/" + base.fileName + ".BRD"))};
  }

  bool Exists(const std::string& name) const { return fixture::FileExists(dir->Path("MSGS/" + name)); }

  // The check may have marked the bad message before a fault stopped the pack.
  bool IsMarkedOldForm(size_t b, const Form& form) const {
    if (form.brd != oldForms[b].brd || form.mix.size() != oldForms[b].mix.size()) return false;
    for (size_t r = 0; r * 25 < form.mix.size(); ++r) {
      const bool bad = bbs.bases[b].messages[r].headerPos.has_value();
      const std::string before = oldForms[b].mix.substr(r * 25, 25), after = form.mix.substr(r * 25, 25);
      if (before != after && !(bad && after.substr(0, 24) == before.substr(0, 24) && after[24] == kDeleted)) {
        return false;
      }
    }
    return true;
  }

  // The run stopped between the two renames of this base: its new index is in
  // place, its new texts wait in TEMP$$$$.MSG, and the replace record names it.
  bool IsProtectedHalfway(size_t b, const Form& form) const {
    return form.mix == packedForms[b].mix && form.brd == oldForms[b].brd && Exists("TEMP$$$$.RPL") &&
           ReadFile(dir->Path("MSGS/TEMP$$$$.MSG")) == packedForms[b].brd;
  }

  bool Truncates() const {
    const std::vector<std::string>& args = GetParam().args;
    return std::find(args.begin(), args.end(), "/T") != args.end();
  }

  void CheckAfterFaultyRun(long k, int code, const std::string& failedPath) {
    static const std::set<int> kAllowed = {0, 2, 3, 4, 5, 7, 8, 10, 11, 15, 101};
    EXPECT_TRUE(kAllowed.count(code)) << "k=" << k << " exit code " << code << " failing " << failedPath;
    for (size_t b = 0; b < bbs.bases.size(); ++b) {
      const Form form = FormOf(bbs.bases[b]);
      const bool fine = form == oldForms[b] || form == packedForms[b] || IsMarkedOldForm(b, form) ||
                        (Truncates() && IsPackedLayout(form)) || IsProtectedHalfway(b, form);
      EXPECT_TRUE(fine) << "k=" << k << " base " << bbs.bases[b].fileName << " failing " << failedPath;
    }
    const bool tempsLeft = Exists("TEMP$$$$.IDX") || Exists("TEMP$$$$.MSG");
    if (tempsLeft) {
      EXPECT_TRUE(Exists("TEMP$$$$.RPL") || failedPath.find("TEMP$$$$") != std::string::npos)
          << "k=" << k << " temporary files left without cause, failing " << failedPath;
    }
    const std::string log = ReadFile(dir->Path("run.log"));
    EXPECT_EQ(log.substr(0, sizeof kOldLog - 1), kOldLog) << "k=" << k;
  }

  void CheckAfterCleanRun(long k) {
    for (size_t b = 0; b < bbs.bases.size(); ++b) {
      const Form form = FormOf(bbs.bases[b]);
      const bool badBase = b == 3;
      const bool repairs = GetParam().args.size() > 2;  // /F or /A given
      if (badBase && !repairs) {
        EXPECT_TRUE(form == oldForms[b]) << "k=" << k;
      } else if (Truncates()) {
        EXPECT_TRUE(form == packedForms[b] || IsPackedLayout(form)) << "k=" << k << " base " << b;
      } else {
        EXPECT_TRUE(form == packedForms[b]) << "k=" << k << " base " << bbs.bases[b].fileName;
      }
    }
    EXPECT_FALSE(Exists("TEMP$$$$.IDX") || Exists("TEMP$$$$.MSG") || Exists("TEMP$$$$.RPL")) << "k=" << k;
  }

  Bbs bbs;
  std::unique_ptr<fixture::TempDir> dir;
  std::vector<Form> oldForms, packedForms;
};

TEST_P(FaultSweepTest, EveryFailingOperationLeavesEveryBaseWhole) {
  const SweepMode& args = GetParam();
  MakeBbs();
  long operations = 0;
  RunChild(dir->path(), args, {}, &operations, nullptr);
  ASSERT_GT(operations, 20);
  long runs = 0;
  for (long k = 1; k <= operations; ++k) {
    MakeBbs();
    std::string failedPath;
    const int code = RunChild(dir->path(), args, {k, 0, 0}, nullptr, &failedPath);
    CheckAfterFaultyRun(k, code, failedPath);
    RunChild(dir->path(), args, {}, nullptr, nullptr);
    CheckAfterCleanRun(k);
    ++runs;
    if (HasFailure()) break;  // one broken run tells the story
  }
  RecordProperty("injected_faults", static_cast<int>(runs));
  std::printf("%ld operations, %ld runs with one injected fault\n", operations, runs);
}

// Right after a crash every base is whole, or is the one a replace record names;
// the next run leaves each base old or packed (here: packed, as it packs them all).
class CrashSweepTest : public FaultSweepTest {
 protected:
  void CheckAfterCrash(long k, int code) {
    EXPECT_TRUE(code == kCrash || code == 0) << "k=" << k << " exit code " << code;
    for (size_t b = 0; b < bbs.bases.size(); ++b) {
      const Form form = FormOf(bbs.bases[b]);
      const bool fine = form == oldForms[b] || form == packedForms[b] || IsMarkedOldForm(b, form) ||
                        IsProtectedHalfway(b, form);
      EXPECT_TRUE(fine) << "k=" << k << " base " << bbs.bases[b].fileName;
    }
  }

  // Crashes at k = 1, 2, ... as `faults` makes them, until a run counts fewer.
  void Sweep(ChildFaults (*faultsFor)(long), long count) {
    for (long k = 1; k <= count; ++k) {
      MakeBbs();
      const int code = RunChild(dir->path(), GetParam(), faultsFor(k), nullptr, nullptr);
      CheckAfterCrash(k, code);
      RunChild(dir->path(), GetParam(), {}, nullptr, nullptr);
      CheckAfterCleanRun(k);
      if (HasFailure()) break;  // one broken run tells the story
    }
  }
};

TEST_P(CrashSweepTest, AKillAtEveryOperationEndsEachBaseOldOrPacked) {
  MakeBbs();
  long operations = 0;
  RunChild(dir->path(), GetParam(), {}, &operations, nullptr);
  ASSERT_GT(operations, 20);
  Sweep([](long k) { return ChildFaults{0, k, 0}; }, operations);
}

// The removals after each replace are synced only by the next record or at the end
// of the run: a crash may lose them.
TEST_P(CrashSweepTest, LostRemovalsEndEachBaseOldOrPacked) {
  MakeBbs();
  long stretches = 0;
  RunChild(dir->path(), GetParam(), {0, 0, 1000000}, &stretches, nullptr);
  ASSERT_GE(stretches, 2);  // Alpha and Gamma are replaced, Beta is packed already
  Sweep([](long k) { return ChildFaults{0, 0, k}; }, stretches);
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashSweepTest,
                         ::testing::Values(SweepMode{{"=", "/L:run.log"}}, SweepMode{{"=", "/L:run.log", "/F"}}));

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweepTest,
                         ::testing::Values(SweepMode{{"=", "/L:run.log"}},
                                           SweepMode{{"=", "/L:run.log", "/F"}},
                                           SweepMode{{"=", "/L:run.log", "/A"}},
                                           SweepMode{{"=", "/L:run.log", "/A", "/T"}},
                                           SweepMode{{"=", "/L:run.log", "/F"}, true}));

}  // namespace
}  // namespace vendol
