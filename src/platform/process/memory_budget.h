#pragma once
// The program's fixed memory budget: "total free memory" and "largest block" of the
// run are what is left of it. The index table and the fast writer's batches draw
// from it, so peak memory stays bounded whatever the size of a base.
#include <cstddef>

namespace vendol {

class MemoryBudget final {
 public:
  static constexpr size_t kDefaultBytes = size_t{64} << 20;
  explicit MemoryBudget(size_t bytes = kDefaultBytes) : total_(bytes) {}

  size_t TotalFree() const { return total_ - used_; }
  size_t LargestBlock() const { return TotalFree(); }
  // Takes bytes from the budget; false (and nothing taken) when they are not there.
  bool Take(size_t bytes) {
    if (bytes > TotalFree()) return false;
    used_ += bytes;
    return true;
  }
  void Give(size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }
  size_t Used() const { return used_; }

 private:
  size_t total_;
  size_t used_ = 0;
};

}  // namespace vendol
