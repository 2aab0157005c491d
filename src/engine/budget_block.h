#pragma once
// A byte buffer whose size is drawn from the memory budget for as long as it lives.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/process/memory_budget.h"

namespace vendol {

class BudgetBlock final {
 public:
  BudgetBlock() = default;
  BudgetBlock(const BudgetBlock&) = delete;
  BudgetBlock& operator=(const BudgetBlock&) = delete;
  ~BudgetBlock() { Release(); }

  // A block of exactly bytes bytes, charged to memory. False, with the block empty,
  // when the budget cannot give them or the system has no memory for them.
  bool Allocate(MemoryBudget& memory, size_t bytes);
  void Release();

  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  // Left uninitialised: every byte is read into before it is used.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  MemoryBudget* memory_ = nullptr;
  size_t charged_ = 0;
};

}  // namespace vendol
