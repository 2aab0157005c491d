#pragma once
// The full-screen status display: configuration panel, status panel, progress bars.
// The base loop names each base with ShowBase; the pack and the check report through
// the Progress interface it implements.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress.h"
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

class StatusScreen final : public Progress {
 public:
  // Draws into console.Screen() and asks the console to show it.
  StatusScreen(Console& console, const ColourTable& colours);

  void DrawMainScreen(const BaseSelection& selection, bool truncateOnError, bool repairOnError,
                      bool checkFirst, const std::string& logPath);
  void ShowBase(uint16_t ordinal, std::string_view name);
  void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) override;
  void ShowBarMessage(Bar bar, std::string_view text) override;
  void ShowAbortHint(bool abortPossible) override;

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
