#include "core/run_results.h"

#include <utility>


namespace vendol {

std::string_view BaseErrorText(BaseError code) {
  switch (code) {
    case BaseError::None: break;
    case BaseError::FilesNotFound: return "Message base files not found.";
    case BaseError::NoDiskSpace: return "Insufficient space on disk to pack.";
    case BaseError::NoMemory: return "Insufficient memory to process index.";
    case BaseError::InvalidIndexEntries: return "Index file has invalid entries.";
    case BaseError::IndexDamaged: return "Index file is damaged.";
    case BaseError::MessageFileDamaged: return "Message file is damaged.";
    case BaseError::TempFilesFailed: return "Unable to create temporary files.";
    case BaseError::AlreadyPacked: return "Message base is already packed.";
    case BaseError::CloseFailed: return "Unable to close data files.";
    case BaseError::BaseInUse: return "Message base is in use.";
  }
  return "";
}

ExitCode ExitCodeFor(BaseError error) {
  switch (error) {
    case BaseError::FilesNotFound: return ExitCode::FilesNotFound;
    case BaseError::NoDiskSpace: return ExitCode::NoDiskSpace;
    case BaseError::NoMemory: return ExitCode::NoMemory;
    case BaseError::InvalidIndexEntries:
    case BaseError::IndexDamaged:
    case BaseError::MessageFileDamaged: return ExitCode::BaseIoError;
    case BaseError::TempFilesFailed: return ExitCode::OpenFailed;
    // The one error whose code is not its own: a base another program holds is a
    // base that could not be opened for the pack, even when that shows only at the
    // replace, after the pack was written.
    case BaseError::BaseInUse: return ExitCode::OpenFailed;
    // Shown on the status panel only, never a failure of the run.
    case BaseError::None:
    case BaseError::AlreadyPacked:
    case BaseError::CloseFailed: break;
  }
  return ExitCode::Ok;
}

void RunResults::Init() {
  bases_.fill(BaseResult{});
  runCode_ = RecordedCode{};
  recorded_ = 0;
  abort = AbortState::None;
  stoppedBase = -1;
  currentBase = 0;
  leaseRefusal.clear();
  renamedWithoutLeases = false;
}

ExitCode RunResults::Code() const {
  const RecordedCode* first = &runCode_;
  for (const BaseResult& base : bases_) {
    if (!base.retryQueued && base.exitCode.Before(*first)) first = &base.exitCode;
  }
  return first->Code();
}

ExitCode RunResults::RunCode() const {
  switch (abort) {
    case AbortState::BoardsError: return ExitCode::BoardsError;
    case AbortState::UserAbort: return ExitCode::UserAbort;
    case AbortState::None: break;
  }
  return Code();
}

void RunResults::RecordBaseCode(BaseResult& base, ExitCode code) { Record(base.exitCode, code); }

void RunResults::RecordRunFailure(ExitCode code) { Record(runCode_, code); }

// The first code of each stays; an Ok code records nothing.
void RunResults::Record(RecordedCode& slot, ExitCode code) {
  if (slot.code_ != ExitCode::Ok || code == ExitCode::Ok) return;
  slot.code_ = code;
  slot.order_ = ++recorded_;
}

void RecordBaseError(BaseResult& base, BaseError code, IoCause cause) {
  if (base.firstError == BaseError::None) {
    RecordEarlyBaseError(base, code, std::move(cause));
  } else {
    base.secondError = code;
    base.secondCause = std::move(cause);
  }
}

void RecordEarlyBaseError(BaseResult& base, BaseError code, IoCause cause) {
  base.firstError = code;
  base.firstCause = std::move(cause);
}

}  // namespace vendol
