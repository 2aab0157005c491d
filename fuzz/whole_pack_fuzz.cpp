// Packs one message base made from the input, in-process, with the switches the
// input names (pack_input.h), and checks what the run leaves behind:
//  - the base's files are one of the states the plain-way model allows, and the exit
//    code is the one that goes with that state (any allowed one when Esc or a tight
//    memory budget makes the moment of failure open);
//  - no temporary file is left, and both base files exist;
//  - a base the log reports as packed re-reads cleanly: every header and text lies
//    inside the .BRD, back to back, and a second run finds it already packed.
// Each input runs on a fresh file system held in memory, so no input pays for real
// files and none can leave anything behind for the next.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/fixed_clock.h"
#include "fixture/memory_file_system.h"
#include "fixture/pack_model.h"
#include "fixture/scripted_keyboard.h"
#include "pack_input.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/platform.h"
#include "platform/process/clock.h"
#include "platform/process/memory_budget.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "run/program.h"

namespace vendol::fuzz {
namespace {

using fixture::BaseBytes;
using fixture::MemoryFileSystem;
using fixture::MarkBadMessages;
using fixture::ModelPack;
using fixture::PackBase;
using fixture::PackedLayoutFault;
using fixture::PackOutcome;

const std::string kRoot = "/fuzz";
const std::string kIndexPath = "MSGS/BASE.MIX";
const std::string kTextPath = "MSGS/BASE.BRD";
const std::string kTempIndexPath = "MSGS/TEMP$$$$.IDX";
const std::string kTempTextPath = "MSGS/TEMP$$$$.MSG";
const std::string kBoardsPath = "DATA/BOARDS.DAT";
const std::string kLogName = "PACK.LOG";

struct Outcome {
  ExitCode exitCode = ExitCode::Ok;
  BaseBytes files;
};

struct RunResult {
  ExitCode exitCode = ExitCode::Ok;
  std::string console;
};

// The BBS around the base, with STATUS.DAT naming its directories relative to it.
void WriteBbs(MemoryFileSystem& fs, const PackInput& input) {
  fs.PutFile("STATUS.DAT", fixture::StatusRecordBytes("DATA\\", "MSGS\\"));
  fs.PutFile(kBoardsPath, fixture::BoardRecordBytes("Fuzz ^3base", "BASE", input.messageLimit));
  fs.PutFile(kIndexPath, input.index);
  fs.PutFile(kTextPath, input.text);
}

RunResult Run(MemoryFileSystem& fs, const std::vector<std::string>& args, size_t budget, long escAfter) {
  RunResult result;
  std::unique_ptr<Console> console = MakeCapturingConsole(&result.console);
  FixedClock clock(DateTime{1995, 6, 15, 4, 22, 10, 5});
  MemoryBudget memory(budget);
  ScriptedKeyboard keyboard(escAfter);
  Platform platform{fs, clock, memory, keyboard, *console};
  result.exitCode = RunProgram(platform, args);
  return result;
}

std::vector<std::string> Arguments(const PackInput& input) {
  std::vector<std::string> args = {"0"};
  if (input.checkFirst) args.push_back("/F");
  if (input.truncateOnError) args.push_back("/T");
  if (input.repairOnError) args.push_back("/A");
  args.push_back("/L:" + kLogName);
  return args;
}

void AddPackOutcomes(const ModelPack& model, ExitCode exitCode, std::vector<Outcome>& outcomes) {
  if (model.outcome == PackOutcome::Packed || model.outcome == PackOutcome::Either) {
    outcomes.push_back({exitCode, model.packed});
  }
}

// A writer that failed on `start`: with /A the repair marks and the base is tried
// once more.
void AddFailureOutcomes(const PackInput& input, const BaseBytes& start, std::vector<Outcome>& outcomes) {
  if (!input.repairOnError) {
    outcomes.push_back({ExitCode::BaseIoError, start});
    return;
  }
  const BaseBytes repaired = MarkBadMessages(start);
  const ModelPack retry = PackBase(repaired, input.messageLimit);
  AddPackOutcomes(retry, ExitCode::BaseIoError, outcomes);
  if (retry.outcome != PackOutcome::Packed) outcomes.push_back({ExitCode::BaseIoError, repaired});
}

// Every (exit code, files) pair the run may end with when nothing interrupts it.
std::vector<Outcome> ExpectedOutcomes(const PackInput& input, const BaseBytes& original) {
  // /A overrides /F.
  const bool checkFirst = input.checkFirst && !input.repairOnError;
  const BaseBytes start = checkFirst ? MarkBadMessages(original) : original;
  const ModelPack model = PackBase(start, input.messageLimit);
  std::vector<Outcome> outcomes;
  if (model.outcome == PackOutcome::AlreadyPacked) outcomes.push_back({ExitCode::Ok, start});
  AddPackOutcomes(model, ExitCode::Ok, outcomes);
  if (model.outcome == PackOutcome::Unreadable || model.outcome == PackOutcome::Either) {
    AddFailureOutcomes(input, start, outcomes);
  }
  return outcomes;
}

[[noreturn]] void Fail(const std::string& what, const RunResult& run, const PackInput& input) {
  std::fprintf(stderr,
               "whole pack: %s (exit code %d; /F %d /T %d /A %d; budget %zu; esc %d after %d; limit %u;"
               " .MIX %zu bytes, .BRD %zu bytes)\n  console:\n%s\n",
               what.c_str(), ExitStatus(run.exitCode), input.checkFirst, input.truncateOnError, input.repairOnError,
               kBudgets[static_cast<size_t>(input.budget)], input.escape, input.escAfter, input.messageLimit,
               input.index.size(), input.text.size(), run.console.c_str());
  std::abort();
}

bool Contains(const std::vector<Outcome>& outcomes, const Outcome& actual, bool exitCodeOpen) {
  for (const Outcome& o : outcomes) {
    if (o.files == actual.files && (exitCodeOpen || o.exitCode == actual.exitCode)) return true;
  }
  return false;
}

void CheckOutcome(const PackInput& input, const BaseBytes& original, const RunResult& run, const BaseBytes& after) {
  std::vector<Outcome> outcomes = ExpectedOutcomes(input, original);
  // Esc or a tight budget can stop the run at any point where the model allows a
  // state; each state may then come with any of these codes.
  const bool open = input.escape || input.budget == kTightBudget;
  if (open) {
    const BaseBytes marked = MarkBadMessages(original);
    outcomes.push_back({ExitCode::Ok, original});
    outcomes.push_back({ExitCode::Ok, marked});
    AddPackOutcomes(PackBase(original, input.messageLimit), ExitCode::Ok, outcomes);
    AddPackOutcomes(PackBase(marked, input.messageLimit), ExitCode::Ok, outcomes);
    const ExitCode code = run.exitCode;
    if (code != ExitCode::Ok && code != ExitCode::UserAbort && code != ExitCode::NoMemory && code != ExitCode::BaseIoError) {
      Fail("unexpected exit code", run, input);
    }
  }
  if (!Contains(outcomes, {run.exitCode, after}, open)) {
    Fail(Contains(outcomes, {run.exitCode, after}, true) ? "wrong exit code for the files left"
                                                         : "base files in a state the model does not allow",
         run, input);
  }
}

// The program re-reads a packed base: nothing to remove, nothing to cut.
void CheckRepack(MemoryFileSystem& fs, const PackInput& input, const BaseBytes& packed) {
  const RunResult again = Run(fs, {"0"}, kBudgets[0], -1);
  const BaseBytes after{fs.FileBytes(kIndexPath), fs.FileBytes(kTextPath)};
  if (again.exitCode != ExitCode::Ok) Fail("a packed base does not pack again cleanly", again, input);
  if (!(after == packed)) Fail("a packed base changed when packed again", again, input);
}

void PackOnce(const PackInput& input) {
  MemoryFileSystem fs(kRoot);
  WriteBbs(fs, input);
  const BaseBytes original{input.index, input.text};
  const RunResult run = Run(fs, Arguments(input), kBudgets[static_cast<size_t>(input.budget)],
                            input.escape ? static_cast<long>(input.escAfter) : -1);

  if (fs.Exists(kTempIndexPath) || fs.Exists(kTempTextPath)) {
    Fail("a temporary file was left behind", run, input);
  }
  if (!fs.Exists(kIndexPath) || !fs.Exists(kTextPath)) Fail("a base file is missing", run, input);
  const BaseBytes after{fs.FileBytes(kIndexPath), fs.FileBytes(kTextPath)};
  CheckOutcome(input, original, run, after);

  const std::string log = fs.FileBytes(kLogName);
  const bool packed = log.find(" Took ") != std::string::npos;
  const bool untouched = after == original || after == MarkBadMessages(original);
  if (packed == untouched) Fail(packed ? "logged as packed but not rewritten" : "rewritten but not logged", run, input);
  if (!packed) return;
  const std::string fault = PackedLayoutFault(after);
  if (!fault.empty()) Fail("packed base does not re-read: " + fault, run, input);
  CheckRepack(fs, input, after);
}

}  // namespace
}  // namespace vendol::fuzz

// Each run allocates and frees the same large buffers (read windows, the index
// renumbering table); kept in the heap instead of mapped afresh each time, they
// cost no page faults, which were most of an input's time.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vendol::fuzz::PackInput input;
  if (!vendol::fuzz::DecodePackInput(data, size, input)) return 0;
  vendol::fuzz::PackOnce(input);
  return 0;
}
