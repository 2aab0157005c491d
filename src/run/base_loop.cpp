#include "run/base_loop.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/base_lock.h"
#include "engine/free_space.h"
#include "engine/index_record.h"
#include "engine/index_table.h"
#include "engine/pack_writer.h"
#include "engine/process_index.h"
#include "log/date_time.h"
#include "platform/dos_path.h"
#include "platform/fault_trap.h"
#include "platform/file_kind.h"
#include "platform/io_status.h"
#include "repair/check_and_repair.h"
#include "run/replace_base_files.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

// The largest index the 16-bit record positions can number.
constexpr int64_t kMaxIndexRecords = 65535;
constexpr size_t kFastWriterMemory = 150000;

class BaseLoop {
 public:
  BaseLoop(RunState& run, StatusScreen& screen)
      : run_(run),
        screen_(screen),
        files_(run.platform.fs),
        pack_{run.platform, run.results, screen, files_},
        repair_{run.results, run.options, screen, files_} {}

  void Run();

 private:
  enum class Next { NextBase, SameBase, Leave };

  bool EscPressed();
  bool BeginBase(int base);
  Next ProcessBase();
  // The base fails before anything was read; cause: why, for the operator (by
  // default the first I/O failure since the base began).
  Next EarlyFailure(BaseError error, ExitCode exitCode, std::string cause = TakeIoCause().Text());
  // Nothing: the base is held. Otherwise how the base failed.
  std::optional<Next> HoldBase(BaseLock& lock);
  bool OpenFiles(BaseLock& lock);
  // False when the base's work ends here; `next` then says how the loop goes on.
  bool ReadIndex(IndexTable& table, int32_t count, Next& next);
  Next IndexReadFailed(int32_t position, int32_t count);
  Next NoMemoryForIndex(int32_t count, std::string cause);
  Next Replace(BaseLock& lock, int32_t writtenBefore);
  // Nothing was replaced: the base's files are as they were, the temporary files go.
  void DropPack(BaseError error, int32_t writtenBefore);
  Next AfterWriterFailure();
  void FinishBase();
  BaseResult& Result() { return run_.results.Current(); }

  RunState& run_;
  StatusScreen& screen_;
  BaseFiles files_;
  PackContext pack_;
  RepairContext repair_;
  BoardRecord board_;
  int lastBase_ = -1;
  uint16_t ordinal_ = 0;
  PackedDateTime start_ = 0;
};

bool BaseLoop::EscPressed() { return vendol::EscPressed(run_.platform.keyboard); }

void BaseLoop::Run() {
  int base = 0;
  while (base <= 255) {
    if (!run_.selection.test(static_cast<size_t>(base))) {
      ++base;
      continue;
    }
    if (EscPressed()) run_.results.abort = AbortState::UserAbort;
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
  (void)TakeIoCause();  // what failed before belongs to no failure of this base
  screen_.ShowActivity(Result().firstError, Activity::Preparing, 0, 0);
  const std::string& messagePath = run_.status.messagePath;
  files_.SetPaths(messagePath, board_.fileName);
  FileSystem& fs = run_.platform.fs;
  for (const std::string* path : {&files_.indexPath, &files_.textPath}) {
    if (!IsRegularFile(fs, *path)) {
      return EarlyFailure(BaseError::FilesNotFound, ExitCode::FilesNotFound, HostPath(fs, *path) + ": no such file");
    }
  }
  if (!CheckFreeSpace(fs, messagePath + board_.fileName)) {
    return EarlyFailure(BaseError::NoDiskSpace, ExitCode::NoDiskSpace,
                        DirectoryOf(HostPath(fs, files_.textPath)) + ": less free space than twice the base's size");
  }
  BaseLock lock(fs);
  if (const std::optional<Next> failed = HoldBase(lock)) return *failed;
  if (run_.options.checkFirst && !CheckAndRepairBase(repair_)) return Next::NextBase;
  SetFaultPlace("reading a message base index");
  if (!OpenFiles(lock)) return EarlyFailure(BaseError::TempFilesFailed, ExitCode::OpenFailed);

  const int64_t records = files_.index.SizeInRecords();
  if (records < 0 || records > kMaxIndexRecords) {
    // Record positions are 16-bit: a larger index cannot be packed without losing
    // messages, so the base is left as it is.
    (void)LastIoFailed();
    std::string cause = records < 0 ? TakeIoCause().Text() : files_.index.HostPath() + ": more than 65,535 records";
    DiscardTempFiles(pack_);
    return EarlyFailure(BaseError::IndexDamaged, ExitCode::BaseIoError, std::move(cause));
  }
  const auto count = static_cast<int32_t>(records);
  if (!files_.ReserveBuffers()) return NoMemoryForIndex(count, "the system refused memory for the file buffers");
  if (run_.platform.memory.TotalFree() < static_cast<size_t>(count) * kIndexRecordSize + 1024) {
    return NoMemoryForIndex(count, "the index of " + std::to_string(count) + " records does not fit in the memory left");
  }
  IndexTable table(run_.platform.memory, count, board_.messageLimit);
  Next next = Next::NextBase;
  if (!ReadIndex(table, count, next)) return next;
  screen_.ShowBarMessage(kReadingBar, CountText(count, " message read.", " messages read."));

  SetFaultPlace("processing a message base index");
  const IndexProcessing processing = ProcessIndex(table, run_.results, screen_);
  if (processing == IndexProcessing::NoMemory) {
    return NoMemoryForIndex(count, "the system refused memory for processing the index");
  }
  if (processing == IndexProcessing::AlreadyPacked) {
    Result().alreadyPacked = true;
    DiscardTempFiles(pack_);
    Result().writtenCount = count;
    screen_.ShowActivity(BaseError::AlreadyPacked, Activity::ProcessingIndex, count, count);
    FinishBase();
    return Next::NextBase;
  }
  SetFaultPlace("writing a packed message base");
  const MemoryBudget& memory = run_.platform.memory;
  const bool fast = memory.TotalFree() >= kFastWriterMemory && memory.LargestBlock() >= kWriterBlockBytes;
  const int32_t writtenBefore = Result().writtenCount;
  const bool written = fast ? WritePackedBaseFast(pack_, table) : WritePackedBaseLean(pack_, table);
  if (!written) return AfterWriterFailure();
  SetFaultPlace("replacing a message base");
  return Replace(lock, writtenBefore);
}

std::optional<BaseLoop::Next> BaseLoop::HoldBase(BaseLock& lock) {
  FileSystem& fs = run_.platform.fs;
  const std::string tempDirectory = DirectoryOf(HostPath(fs, files_.tempIndexPath));
  switch (lock.Take(HostPath(fs, files_.indexPath), HostPath(fs, files_.textPath), tempDirectory)) {
    case BaseLockOutcome::Held:
      return std::nullopt;
    case BaseLockOutcome::InUse:
      return EarlyFailure(BaseError::BaseInUse, ExitCode::OpenFailed);
    case BaseLockOutcome::OtherFileSystem:  // a rename cannot put the packed base in place
    case BaseLockOutcome::Failed:
      break;
  }
  return EarlyFailure(BaseError::TempFilesFailed, ExitCode::OpenFailed);
}

BaseLoop::Next BaseLoop::EarlyFailure(BaseError error, ExitCode exitCode, std::string cause) {
  Result().firstError = error;
  Result().firstCause = std::move(cause);
  Result().writtenCount = -2;
  screen_.ShowActivity(error, Activity::Preparing, 0, 0);
  run_.results.RecordExitCode(exitCode);
  return Next::NextBase;
}

bool BaseLoop::OpenFiles(BaseLock& lock) {
  // All four are attempted; one test covers them.
  files_.index.OpenExisting(files_.indexPath);
  files_.text.OpenExisting(files_.textPath);
  files_.tempIndex.Create(files_.tempIndexPath);
  files_.tempText.Create(files_.tempTextPath);
  if (files_.tempIndex.IsOpen() && files_.tempText.IsOpen()) {
    RemoveTempFilesAtFault(files_.tempIndex.HostPath(), files_.tempText.HostPath());
  }
  // The base as the pack reads it, to be found again just before the replace.
  const bool snapshot = lock.Snapshot();
  if (!LastIoFailed() && snapshot) return true;
  // Whatever did open is closed again; a temporary file that was made is removed.
  DiscardTempFiles(pack_);
  return false;
}

BaseLoop::Next BaseLoop::NoMemoryForIndex(int32_t count, std::string cause) {
  DiscardTempFiles(pack_);
  Result().firstError = BaseError::NoMemory;
  Result().firstCause = std::move(cause);
  Result().writtenCount = count;
  screen_.ShowActivity(BaseError::NoMemory, Activity::Preparing, 0, 0);
  run_.results.RecordExitCode(ExitCode::NoMemory);
  return Next::NextBase;
}

bool BaseLoop::ReadIndex(IndexTable& table, int32_t count, Next& next) {
  IndexRecordBytes raw{};
  for (int32_t i = 1; i <= count; ++i) {
    files_.index.ReadRecord(raw.data());
    if (EscPressed()) {
      run_.results.abort = AbortState::UserAbort;
      table.Free();
      DiscardTempFiles(pack_);
      next = Next::Leave;
      return false;
    }
    if (LastIoFailed()) {
      table.Free();
      next = IndexReadFailed(i, count);
      return false;
    }
    if (!AddIndexRecord(table, DecodeIndexRecord(raw), static_cast<uint16_t>(i))) {
      table.Free();
      next = NoMemoryForIndex(count, "the index of " + std::to_string(count) + " records does not fit in the memory left");
      return false;
    }
    if (i % 2 == 0) screen_.ShowActivity(BaseError::None, Activity::ReadingIndex, i, count);
  }
  return true;
}

BaseLoop::Next BaseLoop::IndexReadFailed(int32_t position, int32_t count) {
  const std::string cause = TakeIoCause().Text();
  run_.results.RecordExitCode(ExitCode::BaseIoError);
  DiscardTempFiles(pack_);
  BaseResult& result = Result();
  if (result.firstError == BaseError::None) {
    result.firstError = BaseError::IndexDamaged;
    result.firstCause = cause;
  }
  screen_.ShowActivity(BaseError::IndexDamaged, Activity::ReadingIndex, position, count);
  if (result.secondError != BaseError::None || !run_.options.repairOnError || !CheckAndRepairBase(repair_)) {
    result.writtenCount = -2;
    result.secondError = BaseError::IndexDamaged;
    result.secondCause = cause;
    return Next::NextBase;
  }
  return Next::SameBase;
}

BaseLoop::Next BaseLoop::AfterWriterFailure() {
  if (run_.results.abort == AbortState::UserAbort) return Next::Leave;
  if (Result().secondError == BaseError::None && run_.options.repairOnError && CheckAndRepairBase(repair_)) {
    return Next::SameBase;
  }
  return Next::NextBase;
}

void BaseLoop::DropPack(BaseError error, int32_t writtenBefore) {
  DiscardTempFiles(pack_);
  run_.results.RecordExitCode(error == BaseError::BaseInUse ? ExitCode::OpenFailed : ExitCode::BaseIoError);
  run_.results.RecordBaseError(error);
  screen_.ShowActivity(error, Activity::WritingBase, Result().writtenCount, -1);
  Result().writtenCount = writtenBefore;  // no message of the pack reached the base
}

BaseLoop::Next BaseLoop::Replace(BaseLock& lock, int32_t writtenBefore) {
  ReplaceFailure failure;
  switch (ReplaceBaseFiles(run_.platform.fs, files_, lock, failure)) {
    case ReplaceOutcome::Replaced:
      FinishBase();
      return Next::NextBase;
    case ReplaceOutcome::FailedBeforehand:
      // The base fails like a failing writer.
      DropPack(failure.inIndex ? BaseError::IndexDamaged : BaseError::MessageFileDamaged, writtenBefore);
      return AfterWriterFailure();
    case ReplaceOutcome::BaseChanged:
      // Another program wrote to the base while it was packed: what it wrote is kept,
      // and the next run packs the base as it is then. A repair would change nothing.
      DropPack(BaseError::BaseInUse, writtenBefore);
      return Next::NextBase;
    case ReplaceOutcome::FailedHalfway:
      // The temporary message file may hold the only copy of this base's texts, or a
      // record on disk may still name this base: no later base may make temporary
      // files of its own, so the run stops here.
      run_.results.RecordExitCode(ExitCode::BaseIoError);
      run_.results.RecordBaseError(BaseError::MessageFileDamaged);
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
