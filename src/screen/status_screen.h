#pragma once
// The full-screen status display: configuration panel, status panel, progress bars.
// The rest of the program reports progress only through ShowBase, ShowActivity,
// ShowBarMessage and ShowAbortHint.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/console.h"
#include "platform/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

struct ProgressBar {
  uint8_t filledCells = 0;
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t counterColumn = 0;
  uint8_t colourBase = 0;
  int32_t total = 0;
  // The percentage the area shows now, so an unchanged one is not written again;
  // kNoPercent while the area shows something else.
  static constexpr long long kNoPercent = -1LL << 62;
  long long shownPercent = kNoPercent;
  // Likewise what the counter field shows: the total, the digits of the count and
  // the columns used before the padding. shownTotal is kNoCounter while the field
  // shows something else.
  static constexpr int kCounterChars = 25;
  static constexpr int64_t kNoCounter = -1LL << 40;
  int64_t shownTotal = kNoCounter;
  size_t shownDigits = 0;
  size_t shownUsed = 0;
};

enum BarId : int { kReadingBar = 0, kPackingBar = 1, kWritingBar = 2, kFixingBar = 3 };

// The first four move the bar of the same number (BarId).
enum class Activity : uint8_t {
  ReadingIndex = 0,
  ProcessingIndex = 1,
  WritingBase = 2,
  FixingBase = 3,
  WritingLog = 4,
  Preparing = 5,
  CloseFailed = 6,  // no text of its own: the failure is shown in its place
};

class StatusScreen final {
 public:
  // Draws into console.Screen() and asks the console to show it.
  StatusScreen(Console& console, const ColourTable& colours);

  void DrawMainScreen(const BaseSelection& selection, bool truncateOnError, bool repairOnError,
                      bool checkFirst, const std::string& logPath);
  void ShowBase(uint16_t ordinal, std::string_view name);
  void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total);
  void ShowBarMessage(int bar, std::string_view text);
  void ShowAbortHint(bool abortPossible);

  ProgressBar workingBar, readingBar, packingBar, writingBar, fixingBar;

  Console& console() { return console_; }
  ScreenBuffer& screen() { return console_.Screen(); }
  const ColourTable& colours() const { return colours_; }

 private:
  Console& console_;
  const ColourTable& colours_;
  // The activity whose text the "Currently:" field holds; none: another text.
  std::optional<Activity> shownActivity_;
};

}  // namespace vendol
