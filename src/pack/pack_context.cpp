#include "pack/pack_context.h"

#include <utility>

namespace vendol {
namespace {

// The failure carries its cause: what the base's files kept of it is no later
// step's (a repair's) to take as its own.
void ForgetKeptCause(PackContext& context) { context.files.io.Forget(); }

}  // namespace

void FailBase(PackContext& context, BaseError error, IoCause cause, Activity activity, int32_t current,
              int32_t total, FailedOn on) {
  context.report.failure = FailureOf(error, std::move(cause), activity, current, total, on);
  ForgetKeptCause(context);
}

void FailBaseEarly(PackContext& context, BaseError error, IoCause cause, FailedOn on) {
  context.report.failure = std::move(EarlyFailure(error, std::move(cause), on).failure);
  ForgetKeptCause(context);
}

BaseReport EarlyFailure(BaseError error, IoCause cause, FailedOn on) {
  BaseReport report;
  report.failure = FailureOf(error, std::move(cause), Activity::Preparing, 0, 0, on);
  report.failure->slot = ErrorSlot::Early;
  return report;
}

}  // namespace vendol
