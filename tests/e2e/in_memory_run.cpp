/*
 * Runs the whole program in this process against a MemoryFileSystem and builds the BBS such runs
 * work on. MakeCrashBbs describes the bases and works out each one's bytes before and after a
 * pack, LoadInto puts that BBS and its old log under kMemoryRoot, RunInMemory runs the program
 * there, and BaseIn reads a base back for comparison. The clock is fixed, so the time a run sees
 * doesn't vary.
 */
#include "in_memory_run.h"

#include <memory>

#include "fixture/capturing_console.h"
#include "fixture/expected_pack.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "log/date_time.h"
#include "platform/files/io_status.h"
#include "platform/platform.h"
#include "platform/process/clock.h"
#include "platform/process/memory_budget.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "run/program.h"

namespace vendol {

using fixture::Base;
using fixture::BaseBytes;
using fixture::Msg;

RunOutput RunInMemory(fixture::MemoryFileSystem& fs, const std::vector<std::string>& args) {
  RunOutput output;
  std::unique_ptr<Console> console = MakeCapturingConsole(&output.console, &output.notes);
  FixedClock clock(DateTime{2026, 12, 17, 2, 30, 0, 0});
  MemoryBudget memory;
  ScriptedKeyboard keyboard;
  Platform platform{fs, clock, memory, keyboard, *console};
  output.exitCode = ExitStatus(RunProgram(platform, args));
  return output;
}

namespace {

std::string MessagePath(const Base& base, const char* extension) {
  return std::string(kMemoryRoot) + "/MSGS/" + base.fileName + extension;
}

// A path the image lacks gives an empty string, so a missing file and an empty one look alike to
// the caller.
std::string FileOf(const fixture::FsImage& image, const std::string& path) {
  const auto found = image.files.find(path);
  return found == image.files.end() ? std::string() : found->second;
}

// The size is tested only between entries, so the log always ends with a whole entry, at 3900
// bytes or somewhat more.
std::string OldLog() {
  std::string log;
  // Just short of a disk block, so that this run's first lines cross into the next block.
  for (int run = 0; log.size() < 3900; ++run) {
    log += RunSeparator() + "\r\n";
    log += "Initializing Program on Tuesday, December " + std::to_string(run + 1) + ", 2026, at 02:30\r\n";
    log += " Packed an older base, run " + std::to_string(run) + "\r\n";
    log += "Program ended on Tuesday, December " + std::to_string(run + 1) + " 2026 at 02:31\r\n";
  }
  return log;
}

}  // namespace

BaseBytes BaseIn(const fixture::MemoryFileSystem& fs, const Base& base) {
  return {fs.FileBytes(MessagePath(base, ".MIX")), fs.FileBytes(MessagePath(base, ".BRD"))};
}

BaseBytes BaseIn(const fixture::FsImage& image, const Base& base) {
  return {FileOf(image, MessagePath(base, ".MIX")), FileOf(image, MessagePath(base, ".BRD"))};
}

CrashBbs MakeCrashBbs(bool large) {
  CrashBbs crash;
  Base alpha = fixture::MakeBase("Alpha", "ALPHA", {Msg("a0", fixture::kDeleted), Msg("a1"), Msg("a2", 0, 1),
                                                    Msg(std::string(3000, 'x'))});
  alpha.placement = fixture::Placement::Reversed;
  Base beta = fixture::MakeBase("Beta", "BETA", {});
  const int betaMessages = large ? 60 : 24;
  for (int i = 0; i < betaMessages; ++i) {
    // Lengths grow by one and letters cycle, so no two texts are equal: message 0 is 400 'A's and
    // message 26, if present, 426 'A's. Every third is deleted from 0 on, 8 of 24 or 20 of 60.
    beta.messages.push_back(Msg(std::string(400 + i, static_cast<char>('A' + i % 26)), i % 3 == 0 ? fixture::kDeleted : 0));
  }
  Base gamma = fixture::MakeBase("Gamma", "GAMMA", {Msg("c0", fixture::kProtected), Msg("c1"), Msg("c2"), Msg("c3")});
  gamma.messageLimit = 2;
  Base delta = fixture::MakeBase("Delta", "DELTA", {Msg("d0"), Msg("d1")});
  crash.bbs.bases = {alpha, beta, gamma, delta};
  // LoadInto writes the BBS to a host directory and copies it to /bbs, where absolute paths would
  // still name the host directory.
  crash.bbs.relativeStatusPaths = true;
  crash.oldLog = OldLog();
  for (const Base& base : crash.bbs.bases) {
    crash.before.push_back(fixture::BaseFileBytes(base));
    const fixture::PackedBytes packed = fixture::ExpectedPack(base);
    // An unchanged base reuses the entry pushed just above, so before and packed both stay index
    // for index with bbs.bases.
    crash.packed.push_back(packed.changed ? BaseBytes{packed.index, packed.text} : crash.before.back());
  }
  return crash;
}

void LoadInto(const CrashBbs& crash, fixture::MemoryFileSystem& fs) {
  const fixture::TempDir dir;
  fixture::WriteBbs(dir.path(), crash.bbs);
  fs.CopyInFromHost(dir.path(), kMemoryRoot);
  fs.PutFile(std::string(kMemoryRoot) + "/run.log", crash.oldLog);
}

}  // namespace vendol
