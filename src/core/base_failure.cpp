/*
 * Turns what a step of a base's work reports into changes to that base's result and lines on the
 * screen. ApplyBaseReport writes the report's counts and flags and hands its failure to
 * ApplyBaseFailure, which records error and code before showing them. FailureOf builds such a
 * failure, and GivenUpAfter makes a follow-up report that repeats an earlier one's error.
 */
#include "core/base_failure.h"

#include <utility>

namespace vendol {

BaseFailure FailureOf(BaseError error, IoCause cause, Activity activity, int32_t current, int32_t total,
                      FailedOn on, BaseLeft left) {
  // MendOf reads the cause, so it runs before the cause is moved into the result. NoDiskSpace with
  // the files left as they were and no refused access gives exit code 8 and Mend::AfterRoom.
  const Mend mend = MendOf(error, on, cause, left);
  return BaseFailure{.code = ExitCodeFor(error),
                     .error = error,
                     .cause = std::move(cause),
                     .left = left,
                     .about = {on, mend},
                     .shown = error,
                     .activity = activity,
                     .current = current,
                     .total = total};
}

void ApplyBaseFailure(RunResults& results, BaseResult& base, Progress& progress, BaseFailure failure) {
  if (failure.error != BaseError::None) {
    switch (failure.slot) {
      case ErrorSlot::Early:
        RecordEarlyBaseError(base, failure.error, std::move(failure.cause), failure.about);
        break;
      case ErrorSlot::FirstUnlessRecorded:
        // This break leaves the switch, so an earlier error keeps its place; otherwise the
        // fallthrough fills the empty firstError.
        if (base.firstError != BaseError::None) break;
        [[fallthrough]];
      case ErrorSlot::Next: RecordBaseError(base, failure.error, std::move(failure.cause), failure.about); break;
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
  if (report.closeFailed) progress.ShowActivity(BaseError::CloseFailed, Activity::CloseFailed, 0, 0);
  const bool early = report.failure && report.failure->slot == ErrorSlot::Early;
  if (report.written) {
    base.writtenCount = *report.written;
  } else if (early) {
    base.writtenCount = kNoCount;
  }
  // Tested before report.removed, so a count that comes with a NoMemory failure is dropped.
  if (report.failure && report.failure->error == BaseError::NoMemory) {
    base.removedCount = -1;
  } else if (report.removed) {
    base.removedCount = *report.removed;
  }
  if (report.alreadyPacked) {
    base.alreadyPacked = true;
    const int32_t count = report.written.value_or(0);
    progress.ShowActivity(BaseError::AlreadyPacked, Activity::ProcessingIndex, count, count);
  }
  if (report.replaced) base.replaced = true;
  if (report.renamedWithoutLeases) results.renamedWithoutLeases = true;
  if (report.failure) ApplyBaseFailure(results, base, progress, *report.failure);
  // Runs after the failure above: once that has recorded an error, this one goes into secondError.
  if (const std::optional<BaseFailure>& again = report.recordedAgain) {
    RecordBaseError(base, again->error, again->cause, again->about);
  }
  if (report.userAbort) results.abort = AbortState::UserAbort;
}

BaseReport GivenUpAfter(const BaseReport& failed) {
  BaseReport report;
  report.written = kNoCount;
  report.recordedAgain = failed.failure;
  return report;
}

}  // namespace vendol
