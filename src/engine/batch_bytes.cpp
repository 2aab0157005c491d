#include "engine/batch_bytes.h"

#include <algorithm>
#include <cstring>

namespace vendol {
namespace {
constexpr size_t kFirstCapacity = size_t{1} << 20;
}  // namespace

void BatchBytes::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  std::unique_ptr<uint8_t[]> grown(new uint8_t[bytes]);
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = bytes;
}

size_t BatchBytes::Append(size_t bytes) {
  const size_t offset = size_;
  if (capacity_ - size_ < bytes) Reserve(std::max({capacity_ * 2, size_ + bytes, kFirstCapacity}));
  size_ += bytes;
  return offset;
}

}  // namespace vendol
