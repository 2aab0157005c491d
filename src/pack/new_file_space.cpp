#include "pack/new_file_space.h"

#include <algorithm>

namespace vendol {
namespace {
// What a later step adds at least, so that a first guess that was short costs few
// more calls.
constexpr int64_t kLaterStep = int64_t{8} << 20;
}  // namespace

NewFileSpace::NewFileSpace(RecordFile& file, RecordFile& old, double share, PackedSize size)
    : file_(file), old_(old), share_(share), size_(size) {}

IoResult NewFileSpace::Reserve(int64_t end) {
  if (refused_ || end <= setAside_) return {};
  if (const IoResult sized = MeasureOld(); !sized) return sized;
  if (setAside_ >= limit_) return {};
  const int64_t step = setAside_ == 0 ? firstStep_ : std::max(kLaterStep, setAside_ / 8);
  const int64_t target = std::min(limit_, std::max(end, setAside_ + step));
  const IoResult set = file_.Preallocate(setAside_, target - setAside_);
  if (!set) {
    if (set.refusal() != Refusal::NotHere) return set;
    refused_ = true;
    return {};
  }
  setAside_ = target;
  return {};
}

IoResult NewFileSpace::MeasureOld() {
  if (limit_ >= 0) return {};
  if (const IoResult sized = old_.SizeInBytes(&limit_); !sized) return sized;
  // A few percent over the share: deleted messages are not of average length.
  firstStep_ = static_cast<int64_t>(static_cast<double>(limit_) * std::clamp(share_ * 1.05, 0.0, 1.0));
  if (const int64_t told = size_.Total(limit_); told > 0 && told <= limit_) firstStep_ = told;
  return {};
}

IoResult NewFileSpace::Trim() {
  if (setAside_ <= file_.Position()) return {};
  return file_.Truncate();
}

}  // namespace vendol
