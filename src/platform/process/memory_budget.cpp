/*
 * Adjusts one byte counter without allocating anything; giving back too much clamps it to zero.
 */
#include "platform/process/memory_budget.h"

namespace vendol {

bool MemoryBudget::Take(size_t bytes) {
  if (bytes > TotalFree()) return false;
  used_ += bytes;
  return true;
}

void MemoryBudget::Give(size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }

}  // namespace vendol
