/*
 * Hands out room by offset rather than by pointer, because growing moves the block and leaves
 * earlier At() pointers dangling.
 */
#include "engine/batch_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vendol {
namespace {
constexpr size_t kFirstCapacity = size_t{1} << 20;
}  // namespace

bool BatchBytes::Reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
  if (!grown) return false;
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = bytes;
  return true;
}

std::optional<size_t> BatchBytes::Append(size_t bytes) {
  const size_t offset = size_;
  // Doubling keeps copies rare: a full 1 MiB block asked for 10 bytes more grows to 2 MiB.
  if (capacity_ - size_ < bytes && !Reserve(std::max({capacity_ * 2, size_ + bytes, kFirstCapacity}))) {
    return std::nullopt;
  }
  size_ += bytes;
  return offset;
}

}  // namespace vendol
