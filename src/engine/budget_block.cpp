#include "engine/budget_block.h"

#include <new>
#include <utility>

namespace vendol {

BudgetBlock::BudgetBlock(BudgetBlock&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      memory_(std::exchange(other.memory_, nullptr)),
      charged_(std::exchange(other.charged_, 0)) {}

BudgetBlock& BudgetBlock::operator=(BudgetBlock&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    memory_ = std::exchange(other.memory_, nullptr);
    charged_ = std::exchange(other.charged_, 0);
  }
  return *this;
}

bool BudgetBlock::Allocate(MemoryBudget& memory, size_t bytes, size_t overhead, bool force) {
  Release();
  const bool charged = memory.Take(bytes + overhead);
  if (!charged && !force) return false;
  if (charged) {
    memory_ = &memory;
    charged_ = bytes + overhead;
  }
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
