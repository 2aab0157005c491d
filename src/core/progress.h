#pragma once
// What the pack and the bad-message check tell the operator while they work. The
// full-screen status display shows it; tests may record it.
#include <cstdint>
#include <string_view>

#include "core/run_results.h"

namespace vendol {

// The four progress bars, top to bottom as the activities that move them count.
enum class Bar : uint8_t { Reading = 0, Packing = 1, Writing = 2, Fixing = 3 };

// The first four move the bar of the same number (Bar).
enum class Activity : uint8_t {
  ReadingIndex = 0,
  ProcessingIndex = 1,
  WritingBase = 2,
  FixingBase = 3,
  WritingLog = 4,
  Preparing = 5,
  CloseFailed = 6,  // no text of its own: the failure is shown in its place
};

class Progress {
 public:
  virtual ~Progress() = default;
  // What the base's work is doing now, how far it is (current of total), and the
  // error it met (BaseError::None while all is well).
  virtual void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) = 0;
  // A text in place of a bar's percentage, such as the count of messages read.
  virtual void ShowBarMessage(Bar bar, std::string_view text) = 0;
  // Whether Esc can stop the run at this point.
  virtual void ShowAbortHint(bool abortPossible) = 0;
};

}  // namespace vendol
