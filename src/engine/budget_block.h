#pragma once
// A byte buffer whose size is drawn from the memory budget for as long as it lives.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory_budget.h"

namespace vendol {

class BudgetBlock final {
 public:
  BudgetBlock() = default;
  BudgetBlock(const BudgetBlock&) = delete;
  BudgetBlock& operator=(const BudgetBlock&) = delete;
  BudgetBlock(BudgetBlock&& other) noexcept;
  BudgetBlock& operator=(BudgetBlock&& other) noexcept;
  ~BudgetBlock() { Release(); }

  // A block of exactly bytes bytes, charged to memory together with overhead, the
  // share of whatever holds the block. When the budget cannot give them: with force
  // the block is made anyway, uncharged; otherwise it stays empty and the result is
  // false. It is false too, and the block empty, when the system has no memory for
  // it.
  bool Allocate(MemoryBudget& memory, size_t bytes, size_t overhead = 0, bool force = false);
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
