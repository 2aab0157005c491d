#pragma once
// One progress bar row: where it sits and what it shows now, and its operations.
// A row holds 20 cells, a percentage area of 10 columns after them and a counter
// field of 25 columns.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// Where a bar sits, its colours and total, and what it shows now.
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

constexpr int kBarCells = 20;
constexpr int kPercentWidth = 10;
constexpr int kCounterWidth = ProgressBar::kCounterChars;
constexpr int kBarMessageWidth = kBarCells + kPercentWidth;

// Blanks the cells, the percentage and the counter; the total is kept, and the
// next UpdateBar draws the cells whatever their number.
void ResetBar(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar);

// Shows "current of total", the percentage and the cells. A negative total keeps
// the stored one; a total of 0 shows only the counter.
void UpdateBar(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar,
               int32_t current, int32_t total);

// Writes `text` (30 columns at most) over the cells and the percentage and blanks
// the counter.
void WriteBarMessage(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar,
                     std::string_view text);

}  // namespace vendol
