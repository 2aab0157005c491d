#pragma once
// The bytes of the fast writer's batch in one block, laid out as they will be
// written. The block is kept from one batch to the next, so a large base does not
// allocate and fault in fresh memory for every batch; it grows to the largest batch.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vendol {

class BatchBytes final {
 public:
  // Sets the block aside at once for a batch of up to bytes bytes, so that filling
  // it does not copy it over as it grows. False when the system has no memory for
  // it; the block is then as it was.
  bool Reserve(size_t bytes);
  // Makes room for bytes more at the end and returns the offset of that room, or
  // nothing when the system has no memory for it. The room is left uninitialised:
  // the writer fills every byte before writing it.
  std::optional<size_t> Append(size_t bytes);
  uint8_t* At(size_t offset) { return data_.get() + offset; }
  size_t size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vendol
