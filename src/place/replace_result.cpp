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
PackResult Failing(PackOutcome outcome, BaseError error, IoCause cause, FailedStep step, BaseLeft left) {
  PackResult result{outcome, {}};
  result.report.failure = FailureOf(error, std::move(cause), Activity::WritingBase, kNoCount, -1, step.on, left);
  result.report.failure->file = step.file;
  return result;
}

}  // namespace

PackResult Replaced() {
  PackResult result{PackOutcome::Replaced, {}};
  result.report.replaced = true;
  return result;
}

PackResult NotReplaced(IoCause cause, FailedStep step) {
  if (cause.Trouble() == HostTrouble::Busy) {
    return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, std::move(cause), step, BaseLeft::AsItWas);
  }
  return Failing(PackOutcome::WriteFailed, ErrorOf(step.file), std::move(cause), step, BaseLeft::AsItWas);
}

PackResult NotPermitted(IoCause cause, FailedStep step) {
  return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, std::move(cause), step, BaseLeft::AsItWas);
}

PackResult BaseChanged(IoCause cause) {
  return Failing(PackOutcome::InUse, BaseError::BaseInUse, std::move(cause),
                 {FailedFile::Other, FailedOn::OpeningBase}, BaseLeft::AsItWas);
}

PackResult LeftHalfway(IoCause cause, FailedStep step, BaseLeft left) {
  return Failing(PackOutcome::StoppedHalfway, ErrorOf(step.file), std::move(cause), step, left);
}

}  // namespace vendol
