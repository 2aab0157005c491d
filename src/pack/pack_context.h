#pragma once
// What the pack of a base works with: the host, where it shows progress, the base's
// four files, and the report of what it did to the base, which the base loop applies
// (core/base_failure.h): the pack writes nothing of the run's results itself.
#include "core/base_failure.h"
#include "core/progress.h"
#include "pack/base_files.h"
#include "platform/platform.h"

namespace vendol {

struct PackContext {
  Platform& platform;
  Progress& progress;
  BaseFiles& files;
  BaseReport& report;
};

// A failure of the base in hand, reported for ApplyBaseFailure (core/base_failure.h):
// the error with its cause becomes the base's (its first, or its second on a second
// try), the error's exit code is recorded unless the base has one, and the error is
// shown at `activity`. The cause is the failing call's, from its result, or one of
// the pack's own where no call failed; the base's files keep none after it. `on` is
// what the failing step acted on (core/base_failure.h: FailureOf).
void FailBase(PackContext& context, BaseError error, IoCause cause, Activity activity, int32_t current,
              int32_t total, FailedOn on = FailedOn::BaseBytes);
// A failure before anything of the base was read: the error becomes the base's
// first, also on a second try, and the base has no count to show.
void FailBaseEarly(PackContext& context, BaseError error, IoCause cause, FailedOn on = FailedOn::BaseBytes);
// The report of such a failure, made where no files of the base were looked at.
BaseReport EarlyFailure(BaseError error, IoCause cause, FailedOn on = FailedOn::BaseBytes);

}  // namespace vendol
