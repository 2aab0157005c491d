#include "pack/pack_context.h"

#include <utility>

namespace vendol {

void FailBase(PackContext& context, BaseError error, IoCause cause, Activity activity, int32_t current,
              int32_t total) {
  context.report.failure = FailureOf(error, std::move(cause), activity, current, total);
}

void FailBase(PackContext& context, BaseError error, Activity activity, int32_t current, int32_t total) {
  context.report.failure = FailureOf(error, context.files.io.TakeCause(), activity, current, total);
}

void FailBaseEarly(PackContext& context, BaseError error) {
  FailBaseEarly(context, error, context.files.io.TakeCause());
}

void FailBaseEarly(PackContext& context, BaseError error, IoCause cause) {
  context.report.written = kNoCount;
  context.report.failure = FailureOf(error, std::move(cause), Activity::Preparing, 0, 0);
  context.report.failure->early = true;
}

}  // namespace vendol
