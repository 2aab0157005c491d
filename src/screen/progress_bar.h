#pragma once
// The operations of one progress bar row: 20 cells, a percentage area of 10
// columns after them and a counter field of 25 columns.
#include <cstdint>
#include <string_view>

#include "platform/screen_buffer.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"

namespace vendol {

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
