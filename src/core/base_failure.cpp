#include "core/base_failure.h"

#include <utility>

namespace vendol {

BaseFailure FailureOf(BaseError error, IoCause cause, Activity activity, int32_t current, int32_t total) {
  return BaseFailure{.code = ExitCodeFor(error),
                     .error = error,
                     .cause = std::move(cause),
                     .shown = error,
                     .activity = activity,
                     .current = current,
                     .total = total};
}

void ApplyBaseFailure(RunResults& results, BaseResult& base, Progress& progress, BaseFailure failure) {
  if (failure.error != BaseError::None) {
    if (failure.early) {
      RecordEarlyBaseError(base, failure.error, std::move(failure.cause));
    } else {
      RecordBaseError(base, failure.error, std::move(failure.cause));
    }
  }
  results.RecordBaseCode(base, failure.code);
  base.left = failure.left;
  if (failure.shownBefore != BaseError::None) {
    progress.ShowActivity(failure.shownBefore, failure.activity, failure.current, failure.total);
  }
  progress.ShowActivity(failure.shown, failure.activity, failure.current, failure.total);
}

void ApplyBaseReport(RunResults& results, BaseResult& base, Progress& progress, const BaseReport& report) {
  if (report.written) base.writtenCount = *report.written;
  if (report.removed) base.removedCount = *report.removed;
  if (report.alreadyPacked) {
    base.alreadyPacked = true;
    const int32_t count = report.written.value_or(0);
    progress.ShowActivity(BaseError::AlreadyPacked, Activity::ProcessingIndex, count, count);
  }
  if (report.replaced) base.replaced = true;
  if (report.renamedWithoutLeases) results.renamedWithoutLeases = true;
  if (report.failure) ApplyBaseFailure(results, base, progress, *report.failure);
  if (report.userAbort) results.abort = AbortState::UserAbort;
}

}  // namespace vendol
