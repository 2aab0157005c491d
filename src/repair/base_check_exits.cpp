// The two ways a check ends after a failed file operation: cutting the index
// before the failing record (truncateOnError), or the failure path.
#include "platform/io_status.h"
#include "repair/bad_count_text.h"
#include "repair/base_check.h"

namespace vendol {

bool BaseCheck::IoOk() {
  if (!LastIoFailed()) return true;
  outcome_ = context_.options.truncateOnError ? Truncate() : FailurePath();
  return false;
}

bool BaseCheck::Truncate() {
  context_.results.RecordExitCode(ExitCode::BaseIoError);
  if (!TruncateIndexBeforeCurrent()) return FailWithIndexFinding();
  const int64_t kept = current_;
  bad_ += recordCount_ - kept;
  ShowProgress(BaseError::None, kept - 1, kept - 1);
  context_.progress.ShowBarMessage(Bar::Fixing, BadCountText(bad_));
  AddToMarkedBadCount();
  context_.files.index.Close();
  if (LastIoFailed()) return FailWithIndexFinding();
  context_.files.text.Close();
  if (LastIoFailed()) return FailWithIndexFinding();
  context_.progress.ShowAbortHint(true);
  return true;
}

// Keeps records 0 .. current_ - 1. An error while opening or closing, or at the
// first record, leaves no record before it to cut at.
bool BaseCheck::TruncateIndexBeforeCurrent() {
  if (stage_ != Stage::Records || current_ == 0) return false;
  RecordFile& index = context_.files.index;
  IndexRecordBytes record{};
  index.Seek(current_ - 1);
  if (LastIoFailed()) return false;
  index.ReadRecord(record.data());
  if (LastIoFailed()) return false;
  index.Truncate();
  return !LastIoFailed();
}

bool BaseCheck::FailWithIndexFinding() {
  indexFinding_ = true;
  return FailurePath();
}

bool BaseCheck::FailurePath() {
  // Both closes are attempted and their outcome dropped: the check has failed
  // already, and nothing may be left pending for the file operations after it.
  for (RecordFile* file : {&context_.files.index, &context_.files.text}) {
    file->ReportFailures(IoReport::ByResult);
    file->Close();
  }
  context_.results.RecordExitCode(ExitCode::BaseIoError);
  RecordFinding();
  ShowProgress(BaseError::IndexDamaged, current_, recordCount_);
  context_.progress.ShowAbortHint(true);
  return false;
}

}  // namespace vendol
