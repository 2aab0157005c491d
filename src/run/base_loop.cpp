#include "run/base_loop.h"

#include <string>

#include "engine/base_lock.h"
#include "engine/hold_base.h"
#include "engine/pack_base.h"
#include "log/date_time.h"
#include "platform/fault_trap.h"
#include "platform/io_status.h"
#include "platform/keyboard.h"
#include "repair/check_and_repair.h"
#include "run/replace_base_files.h"

namespace vendol {
namespace {

class BaseLoop {
 public:
  BaseLoop(RunState& run, StatusScreen& screen) : run_(run), screen_(screen), files_(run.platform.fs) {}

  void Run();

 private:
  enum class Next { NextBase, SameBase, Leave };

  bool BeginBase(int base);
  Next ProcessBase();
  Next AfterPack(const PackResult& pack, BaseLock& lock, int32_t writtenBefore);
  Next AfterIndexReadFailure(const IoCause& cause);
  Next AfterWriterFailure();
  Next Replace(BaseLock& lock, int32_t writtenBefore);
  void FinishBase();
  bool Repair();
  BaseResult& Result() { return run_.results.Current(); }
  // The pack's view of the run for the base now processed.
  PackContext Pack() { return PackContext{run_.platform, run_.results, Result(), screen_, files_}; }

  RunState& run_;
  StatusScreen& screen_;
  BaseFiles files_;
  BoardRecord board_;
  int lastBase_ = -1;
  uint16_t ordinal_ = 0;
  PackedDateTime start_ = 0;
};

void BaseLoop::Run() {
  int base = 0;
  while (base <= 255) {
    if (!run_.selection.test(static_cast<size_t>(base))) {
      ++base;
      continue;
    }
    if (EscPressed(run_.platform.keyboard)) run_.results.abort = AbortState::UserAbort;
    if (run_.results.abort != AbortState::None || run_.stopAfterFailedReplace) break;
    run_.results.currentBase = base;
    if (base != lastBase_ && !BeginBase(base)) continue;  // the abort now ends the loop
    const Next next = ProcessBase();
    if (next == Next::Leave) break;
    if (next == Next::NextBase) ++base;
  }
  run_.boards.Close();
}

bool BaseLoop::BeginBase(int base) {
  if (!run_.options.logPath.empty()) start_ = PackDateTime(run_.platform.clock.Now());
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
  SetFaultPlace("checking a message base");
  ForgetIoCause();  // what failed before belongs to no failure of this base
  screen_.ShowActivity(Result().firstError, Activity::Preparing, 0, 0);
  files_.SetPaths(run_.status.messagePath, board_.fileName);
  BaseLock lock(run_.platform.fs);
  PackContext pack = Pack();
  if (!HoldBase(pack, lock)) return Next::NextBase;
  if (run_.options.checkFirst && !Repair()) return Next::NextBase;
  const int32_t writtenBefore = Result().writtenCount;
  return AfterPack(PackBase(pack, lock, board_.messageLimit), lock, writtenBefore);
}

BaseLoop::Next BaseLoop::AfterPack(const PackResult& pack, BaseLock& lock, int32_t writtenBefore) {
  switch (pack.outcome) {
    case PackOutcome::Written:
      SetFaultPlace("replacing a message base");
      return Replace(lock, writtenBefore);
    case PackOutcome::AlreadyPacked:
      FinishBase();
      return Next::NextBase;
    case PackOutcome::Failed:
      return Next::NextBase;
    case PackOutcome::IndexUnreadable:
      return AfterIndexReadFailure(pack.readFailure);
    case PackOutcome::WriteFailed:
      return AfterWriterFailure();
    case PackOutcome::Aborted:
      break;
  }
  return Next::Leave;
}

// A repair may make the index readable; without one, or after a second failure,
// the base is given up.
BaseLoop::Next BaseLoop::AfterIndexReadFailure(const IoCause& cause) {
  BaseResult& result = Result();
  if (result.secondError != BaseError::None || !run_.options.repairOnError || !Repair()) {
    result.writtenCount = -2;
    RecordBaseError(result, BaseError::IndexDamaged, cause);
    return Next::NextBase;
  }
  return Next::SameBase;
}

BaseLoop::Next BaseLoop::AfterWriterFailure() {
  if (run_.results.abort == AbortState::UserAbort) return Next::Leave;
  if (Result().secondError == BaseError::None && run_.options.repairOnError && Repair()) return Next::SameBase;
  return Next::NextBase;
}

bool BaseLoop::Repair() {
  RepairContext repair{run_.results, run_.options, Result(), screen_, files_};
  return CheckAndRepairBase(repair);
}

BaseLoop::Next BaseLoop::Replace(BaseLock& lock, int32_t writtenBefore) {
  PackContext pack = Pack();
  ReplaceFailure failure;
  switch (ReplaceBaseFiles(run_.platform.fs, files_, lock, failure)) {
    case ReplaceOutcome::Replaced:
      Result().replaced = true;
      FinishBase();
      return Next::NextBase;
    case ReplaceOutcome::FailedBeforehand:
      // The base fails like a failing writer.
      DropWrittenPack(pack, failure.inIndex ? BaseError::IndexDamaged : BaseError::MessageFileDamaged, writtenBefore);
      return AfterWriterFailure();
    case ReplaceOutcome::BaseChanged:
      // Another program wrote to the base while it was packed: what it wrote is kept,
      // and the next run packs the base as it is then. A repair would change nothing.
      DropWrittenPack(pack, BaseError::BaseInUse, writtenBefore);
      return Next::NextBase;
    case ReplaceOutcome::FailedHalfway:
      // The temporary message file may hold the only copy of this base's texts, or a
      // record on disk may still name this base: no later base may make temporary
      // files of its own, so the run stops here.
      run_.results.RecordExitCode(ExitCode::BaseIoError);
      RecordBaseError(Result(), BaseError::MessageFileDamaged);
      screen_.ShowActivity(BaseError::MessageFileDamaged, Activity::WritingBase, Result().writtenCount, -1);
      run_.stopAfterFailedReplace = true;
      return Next::Leave;
  }
  return Next::Leave;
}

void BaseLoop::FinishBase() {
  if (run_.options.logPath.empty()) return;
  const PackedDateTime end = PackDateTime(run_.platform.clock.Now());
  Result().elapsedSeconds = ElapsedSeconds(start_, end);
}

}  // namespace

void RunBaseLoop(RunState& run, StatusScreen& screen) { BaseLoop(run, screen).Run(); }

}  // namespace vendol
