/*
 * Pairs each allocation with its budget charge, so that Release gives back exactly what Allocate
 * took.
 */
#include "engine/budget_block.h"

#include <new>

namespace vendol {

bool BudgetBlock::Allocate(MemoryBudget& memory, size_t bytes) {
  Release();
  if (!memory.Take(bytes)) return false;
  memory_ = &memory;
  // Noted before the allocation, so the Release on failure returns the charge. Zero bytes succeed
  // with a null data().
  charged_ = bytes;
  if (bytes > 0) {
    bytes_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!bytes_) {  // the budget allowed it, the system did not
      Release();
      return false;
    }
  }
  size_ = bytes;
  return true;
}

void BudgetBlock::Release() {
  bytes_.reset();
  size_ = 0;
  if (memory_ != nullptr) memory_->Give(charged_);
  memory_ = nullptr;
  charged_ = 0;
}

}  // namespace vendol
