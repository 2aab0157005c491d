#include "place/replace_result.h"

#include <utility>

namespace vendol {
namespace {

// The error of a replace's failing step: the index's for the index, the message
// file's for the message file and for what is the replace's own (its record, a
// directory's sync), as a failing writer records them.
BaseError ErrorOf(FailedFile file) {
  return file == FailedFile::Index ? BaseError::IndexDamaged : BaseError::MessageFileDamaged;
}

// Shown where the pack writes the base; the pack gives the count it wrote.
PackResult Failing(PackOutcome outcome, BaseError error, IoCause cause, FailedFile file, BaseLeft left) {
  PackResult result{outcome, {}};
  result.report.failure = FailureOf(error, std::move(cause), Activity::WritingBase, kNoCount, -1);
  result.report.failure->file = file;
  result.report.failure->left = left;
  return result;
}

}  // namespace

PackResult Replaced() {
  PackResult result{PackOutcome::Replaced, {}};
  result.report.replaced = true;
  return result;
}

PackResult NotReplaced(IoStatus& io, FailedFile file) {
  IoCause cause = io.TakeCause();
  if (cause.Trouble() == HostTrouble::Busy) {
    return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, std::move(cause), file, BaseLeft::AsItWas);
  }
  return Failing(PackOutcome::WriteFailed, ErrorOf(file), std::move(cause), file, BaseLeft::AsItWas);
}

PackResult NotPermitted(IoStatus& io, FailedFile file) {
  return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, io.TakeCause(), file, BaseLeft::AsItWas);
}

PackResult BaseChanged(IoStatus& io) {
  return Failing(PackOutcome::Failed, BaseError::BaseInUse, io.TakeCause(), FailedFile::Other, BaseLeft::AsItWas);
}

PackResult LeftHalfway(IoStatus& io, FailedFile file, BaseLeft left, IoCause earlier) {
  IoCause cause = io.TakeCause();
  if (!earlier.empty()) cause = std::move(earlier);
  return Failing(PackOutcome::StoppedHalfway, ErrorOf(file), std::move(cause), file, left);
}

}  // namespace vendol
