#include "platform/io_status.h"

namespace vendol {
namespace {
bool pendingFailure = false;
}  // namespace

bool LastIoFailed() {
  const bool failed = pendingFailure;
  pendingFailure = false;
  return failed;
}

void SetIoFailed() { pendingFailure = true; }

}  // namespace vendol
