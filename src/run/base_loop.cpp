#include "run/base_loop.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base_failure.h"
#include "log/elapsed_time.h"
#include "pack/base_name.h"
#include "pack/pack_context.h"
#include "place/pack_base.h"
#include "platform/files/io_status.h"
#include "platform/process/clock.h"
#include "platform/process/fault_trap.h"
#include "platform/process/run_signals.h"
#include "platform/terminal/keyboard.h"
#include "repair/check_and_repair.h"
#include "run/base_line.h"
#include "run/min_gain.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

// How long a base found in use gets before it is tried again, after the other
// bases: time for a node to close it. VENDOL_RETRY_WAIT sets it in seconds.
int RetryWaitMs() {
  const char* value = std::getenv("VENDOL_RETRY_WAIT");
  if (value == nullptr || *value == '\0') return 5000;
  char* end = nullptr;
  const long seconds = std::strtol(value, &end, 10);
  return *end == '\0' && seconds >= 0 && seconds <= 600 ? static_cast<int>(seconds * 1000) : 5000;
}

class BaseLoop {
 public:
  BaseLoop(RunState& run, StatusScreen& screen) : run_(run), screen_(screen) {}

  void Run();

 private:
  enum class Next { NextBase, SameBase, Leave };

  bool Stopped() const {
    return run_.results.abort != AbortState::None || run_.stopAfterFailedReplace;
  }
  // Works on one base to its end. False when the run is to stop.
  bool WorkOn(int base);
  // A base that was in use on its first try is tried once more at the end.
  void NoteInUse(int base);
  void RetryInUse();
  bool WaitBeforeRetry();
  bool BeginBase(int base);
  Next ProcessBase();
  Next HoldAndPack();
  bool NamesFilesOfItsOwn();
  // The one place where what a step of the base's work reported becomes the base's.
  void Apply(const BaseReport& report);
  Next AfterPack(BaseFiles& files, const PackResult& pack);
  Next AfterIndexReadFailure(BaseFiles& files, const BaseReport& report);
  Next AfterWriterFailure(BaseFiles& files);
  void NoteRemovals(const BaseFiles& files);
  void FinishBase();
  void SyncRemovals();
  bool Repair(BaseFiles& files);
  BaseResult& Result() { return run_.results.Current(); }

  RunState& run_;
  StatusScreen& screen_;
  BoardRecord board_;
  int lastBase_ = -1;
  uint16_t ordinal_ = 0;
  Moment start_;
  std::vector<int> inUse_;
  bool retrying_ = false;
  bool gaveWay_ = false;  // the pack of the base in hand gave way to a stop
  // The directory where a replace removed the old files and its record without a
  // sync (empty: none since the last sync).
  std::string unsynced_;
};

void BaseLoop::Run() {
  for (int base = 0; base < kBaseCount; ++base) {
    if (!run_.selection.test(static_cast<size_t>(base))) continue;
    if (!WorkOn(base)) break;
  }
  RetryInUse();
  SyncRemovals();
  run_.boards.Close();
}

// The removals that end each replace are made durable once for the run: until
// then a crash leaves at most the last record, which the next run finishes with
// both base names already on the new files (replace_record.h).
void BaseLoop::SyncRemovals() {
  // The old files closed on the way are freed first.
  (void)run_.platform.fs.AwaitLaterCloses();
  if (unsynced_.empty()) return;
  IoStatus io;  // this failure belongs to no base
  if (!io.Passed(run_.platform.fs.SyncDirectory(unsynced_), "sync", unsynced_)) {
    run_.platform.console.Note(UnsyncedRemovalsLine(run_.platform.fs, io.TakeCause()));
    run_.results.RecordRunFailure(ExitCode::BaseIoError);
  }
  unsynced_.clear();
}

bool BaseLoop::WorkOn(int base) {
  for (;;) {
    if (EscPressed(run_.platform.keyboard)) run_.results.abort = AbortState::UserAbort;
    if (Stopped()) return false;
    run_.results.currentBase = base;
    if (base != lastBase_ && !BeginBase(base)) return false;  // the abort now ends the loop
    const Next next = ProcessBase();
    if (next == Next::Leave) {
      if (run_.results.abort == AbortState::UserAbort) run_.results.stoppedBase = base;
      return false;
    }
    if (next == Next::NextBase) break;
  }
  NoteInUse(base);
  return true;
}

// Its failure counts for the run only if the retry finds it in use too.
void BaseLoop::NoteInUse(int base) {
  if (retrying_ || Result().firstError != BaseError::BaseInUse) return;
  inUse_.push_back(base);
  Result().retryQueued = true;
}

void BaseLoop::RetryInUse() {
  if (inUse_.empty() || Stopped() || !WaitBeforeRetry()) return;
  retrying_ = true;
  for (int base : inUse_) {
    run_.results.Base(base) = BaseResult{};
    lastBase_ = -1;
    --ordinal_;  // the base keeps its place on the screen's count
    if (!WorkOn(base)) break;
  }
}

// False when Esc or a termination request ended the wait.
bool BaseLoop::WaitBeforeRetry() {
  constexpr int kStepMs = 50;
  const int waitMs = RetryWaitMs();
  for (int waited = 0; waited < waitMs; waited += kStepMs) {
    if (EscPressed(run_.platform.keyboard)) {
      run_.results.abort = AbortState::UserAbort;
      return false;
    }
    SleepFor(kStepMs);
  }
  return true;
}

bool BaseLoop::BeginBase(int base) {
  if (!run_.options.logPath.empty()) start_ = MomentNow(run_.platform.clock);
  ++ordinal_;
  lastBase_ = base;
  if (!run_.boards.ReadBoardRecord(base, board_)) {
    run_.results.abort = AbortState::BoardsError;
    return false;
  }
  Result().name = board_.name;
  screen_.ShowBase(ordinal_, board_.name);
  return true;
}

BaseLoop::Next BaseLoop::ProcessBase() {
  const Next next = HoldAndPack();  // the base let go of with the pack
  // A stop from the terminal that waited while the base was held is made now that
  // it is let go; a pack that gave way to it is taken up again once continued.
  if (TakeStopRequest()) StopNow();
  return next;
}

BaseLoop::Next BaseLoop::HoldAndPack() {
  // A pack that gave way was made after the check, which is not made again: what
  // it found and marked is recorded once.
  const bool resumed = std::exchange(gaveWay_, false);
  SetFaultPlace("checking a message base");
  screen_.ShowActivity(Result().firstError, Activity::Preparing, 0, 0);
  if (!NamesFilesOfItsOwn()) return Next::NextBase;
  BasePack pack(run_.platform, screen_, run_.status.messagePath, board_.fileName);
  BaseFiles& files = pack.files();
  // A base tried again after its repair is packed whatever it frees: the repair was
  // made for the pack.
  const bool firstTry = !resumed && Result().firstError == BaseError::None;
  if (firstTry && LeaveAloneForGain(run_, files.indexPath, files.textPath, board_.messageLimit, Result(), screen_)) {
    FinishBase();
    return Next::NextBase;
  }
  if (const std::optional<PackResult> refused = pack.Hold()) {
    Apply(refused->report);
    return Next::NextBase;
  }
  if (run_.results.leaseRefusal.empty()) run_.results.leaseRefusal = pack.lock().LeaseRefusal();
  // The check is made while the base is held, before the pack reads it.
  if (run_.options.checkFirst && !resumed && !Repair(files)) return Next::NextBase;
  return AfterPack(files, pack.Pack(board_.messageLimit));
}

// A base whose file name is a path fails as one whose files cannot be opened,
// before its name is mapped: nothing outside the message directory is looked at.
bool BaseLoop::NamesFilesOfItsOwn() {
  const std::string refusal = BaseNameRefusal(board_.fileName);
  if (refusal.empty()) return true;
  Apply(EarlyFailure(BaseError::TempFilesFailed,
                     {"", "", "BOARDS.DAT names its files \"" + board_.fileName + "\", which " + refusal +
                                  "; a base's files are named in the message directory, never by a path, so none "
                                  "was opened"}));
  return false;
}

void BaseLoop::Apply(const BaseReport& report) {
  ApplyBaseReport(run_.results, Result(), screen_, report);
  if (!report.note.empty()) run_.platform.console.Note(report.note);
}

BaseLoop::Next BaseLoop::AfterPack(BaseFiles& files, const PackResult& pack) {
  Apply(pack.report);
  switch (pack.outcome) {
    case PackOutcome::Replaced:
      NoteRemovals(files);
      FinishBase();
      return Next::NextBase;
    case PackOutcome::AlreadyPacked:
      FinishBase();
      return Next::NextBase;
    case PackOutcome::Failed:
    case PackOutcome::InUse:  // tried once more after the other bases (NoteInUse)
      return Next::NextBase;
    case PackOutcome::GaveWay:
      gaveWay_ = true;
      return Next::SameBase;
    case PackOutcome::IndexUnreadable:
      return AfterIndexReadFailure(files, pack.report);
    case PackOutcome::WriteFailed:
      return AfterWriterFailure(files);
    case PackOutcome::StoppedHalfway:
      // No later base may make temporary files of its own: the run stops here.
      run_.stopAfterFailedReplace = true;
      return Next::Leave;
    case PackOutcome::Aborted:
      break;
  }
  return Next::Leave;
}

// The unreadable index, applied as the base's first error unless it has one
// already. A repair may make the index readable; without one, or after a second
// failure, the base is given up, with the error once more.
BaseLoop::Next BaseLoop::AfterIndexReadFailure(BaseFiles& files, const BaseReport& report) {
  if (Result().secondError != BaseError::None || !run_.options.repairOnError || !Repair(files)) {
    Apply(GivenUpAfter(report));
    return Next::NextBase;
  }
  return Next::SameBase;
}

BaseLoop::Next BaseLoop::AfterWriterFailure(BaseFiles& files) {
  if (run_.results.abort == AbortState::UserAbort) return Next::Leave;
  if (Result().secondError == BaseError::None && run_.options.repairOnError && Repair(files)) return Next::SameBase;
  return Next::NextBase;
}

bool BaseLoop::Repair(BaseFiles& files) {
  RepairContext repair{run_.results, run_.options, Result(), screen_, files};
  return CheckAndRepairBase(repair);
}

// Each replace leaves its removals in the message directory, all bases the same;
// they are synced when another directory's come, or at the end of the run.
void BaseLoop::NoteRemovals(const BaseFiles& files) {
  if (unsynced_ != files.directory) SyncRemovals();
  unsynced_ = files.directory;
}

void BaseLoop::FinishBase() {
  if (run_.options.logPath.empty()) return;
  Result().elapsedSeconds = BaseElapsedSeconds(start_, MomentNow(run_.platform.clock));
}

}  // namespace

void RunBaseLoop(RunState& run, StatusScreen& screen) { BaseLoop(run, screen).Run(); }

}  // namespace vendol
