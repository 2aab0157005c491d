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

namespace {

bool Damage(BaseError error) { return error == BaseError::IndexDamaged || error == BaseError::MessageFileDamaged; }

}  // namespace

Mend MendOf(BaseError error, FailedOn on, const IoCause& cause, BaseLeft left) {
  if (left != BaseLeft::AsItWas) return Mend::NextRun;
  // Only a read or close of a base file (or no file at all) can find the base's
  // own bytes at fault.
  const bool notTheBytes = on != FailedOn::BaseBytes && on != FailedOn::Nothing;
  if (notTheBytes && Damage(error)) return Mend::NextRun;
  const bool hostTrouble = cause.Trouble() != HostTrouble::None && !cause.AccessRefused();
  if (notTheBytes && hostTrouble && (Damage(error) || error == BaseError::TempFilesFailed)) return Mend::NextRun;
  if (cause.AccessRefused()) return Mend::AfterAccess;
  switch (error) {
    case BaseError::BaseInUse: return Mend::LaterRun;
    case BaseError::NoMemory: return Mend::AfterMemory;
    case BaseError::NoDiskSpace: return Mend::AfterRoom;
    default: break;
  }
  return Mend::NotItself;
}

namespace {

// What an error recorded without its failure's word says of itself: a step on the
// base's bytes.
FailureAbout OnTheBytes(BaseError code, const IoCause& cause) {
  return {FailedOn::BaseBytes, MendOf(code, FailedOn::BaseBytes, cause, BaseLeft::AsItWas)};
}

}  // namespace

void RecordBaseError(BaseResult& base, BaseError code, IoCause cause) {
  const FailureAbout about = OnTheBytes(code, cause);
  RecordBaseError(base, code, std::move(cause), about);
}

void RecordEarlyBaseError(BaseResult& base, BaseError code, IoCause cause) {
  const FailureAbout about = OnTheBytes(code, cause);
  RecordEarlyBaseError(base, code, std::move(cause), about);
}

void RecordBaseError(BaseResult& base, BaseError code, IoCause cause, FailureAbout about) {
  if (base.firstError == BaseError::None) {
    RecordEarlyBaseError(base, code, std::move(cause), about);
  } else {
    base.secondError = code;
    base.secondCause = std::move(cause);
    base.secondAbout = about;
  }
}

void RecordEarlyBaseError(BaseResult& base, BaseError code, IoCause cause, FailureAbout about) {
  base.firstError = code;
  base.firstCause = std::move(cause);
  base.firstAbout = about;
}

}  // namespace vendol
