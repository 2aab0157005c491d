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

// Shown where the pack writes the base; the pack gives the count it wrote. The cause
// is `earlier` where there was one, else the first the base's files kept: taken
// here, the one place a replace's failing step gives its cause to the base.
PackResult Failing(PackOutcome outcome, BaseError error, IoStatus& io, FailedStep step, BaseLeft left,
                   IoCause earlier = {}) {
  IoCause cause = io.TakeCause();
  if (!earlier.empty()) cause = std::move(earlier);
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

PackResult NotReplaced(IoStatus& io, FailedStep step) {
  if (io.FirstCause().Trouble() == HostTrouble::Busy) {
    return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, io, step, BaseLeft::AsItWas);
  }
  return Failing(PackOutcome::WriteFailed, ErrorOf(step.file), io, step, BaseLeft::AsItWas);
}

PackResult NotPermitted(IoStatus& io, FailedStep step) {
  return Failing(PackOutcome::Failed, BaseError::TempFilesFailed, io, step, BaseLeft::AsItWas);
}

PackResult BaseChanged(IoStatus& io) {
  return Failing(PackOutcome::InUse, BaseError::BaseInUse, io, {FailedFile::Other, FailedOn::OpeningBase},
                 BaseLeft::AsItWas);
}

PackResult LeftHalfway(IoStatus& io, FailedStep step, BaseLeft left, IoCause earlier) {
  return Failing(PackOutcome::StoppedHalfway, ErrorOf(step.file), io, step, left, std::move(earlier));
}

}  // namespace vendol
