#include "screen/progress_bar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "screen/drawing.h"

namespace vendol {
namespace {

// Offsets into a bar's block of ten colour slots.
enum BarSlot : int {
  kEmptyCellFg = 2,
  kFilledCellFg = 3,
  kPercentFg = 4,
  kPercentBg = 5,
  kCounterFg = 8,
  kCounterBg = 9,
};

int Slot(const ProgressBar& bar, int offset) { return bar.colourBase + offset; }

// The last column of the counter field always holds a space already.
constexpr int kCounterBlank = kCounterWidth - 1;

void DrawCells(ScreenBuffer& screen, const ColourTable& colours, const ProgressBar& bar) {
  screen.GotoXY(bar.column, bar.row);
  screen.SetBackground(colours[Slot(bar, kCounterBg)]);
  screen.SetForeground(colours[Slot(bar, kFilledCellFg)]);
  screen.Write(Replicate(bar.filledCells, kFullBlock));
  screen.SetForeground(colours[Slot(bar, kEmptyCellFg)]);
  screen.Write(Replicate(kBarCells - bar.filledCells, kDarkShade));
}

// The bars are updated for every other record of a base, so their texts are built
// in place rather than through temporary strings.

// "current of total", padded with spaces and cut to the counter field.
struct Counter {
  std::string_view text;
  size_t digits;  // of current
  size_t used;    // of the field before the padding
};

Counter CounterText(char (&out)[32], int32_t current, int32_t total) {
  std::fill(std::begin(out), std::end(out), ' ');
  char* end = std::to_chars(out, out + 11, current).ptr;
  const auto digits = static_cast<size_t>(end - out);
  end = std::copy_n(" of ", 4, end);
  end = std::to_chars(end, end + 11, total).ptr;
  const size_t width = kCounterWidth;
  return {{out, width}, digits, std::min(static_cast<size_t>(end - out), width)};
}

// Three spaces, the percentage right-aligned in three columns, "%   ".
std::string_view PercentText(char (&out)[32], long long percent) {
  char digits[24];
  const size_t length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, percent).ptr - digits);
  const size_t width = std::max<size_t>(length, 3);
  std::fill(out, out + 3 + width, ' ');
  std::copy_n(digits, length, out + 3 + width - length);
  std::copy_n("%   ", 4, out + 3 + width);
  return {out, 3 + width + 4};
}

// "current of total" in the counter field, written only as far as it can differ
// from what the field shows: the update comes for every other record of a base.
void DrawCounter(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar, int32_t current) {
  char text[32];
  const Counter counter = CounterText(text, current, bar.total);
  size_t width = counter.text.size();
  if (bar.shownTotal == bar.total && bar.shownDigits == counter.digits) {
    width = counter.digits;  // the rest reads the same
  } else if (bar.shownTotal != ProgressBar::kNoCounter) {
    width = std::max(counter.used, bar.shownUsed);  // beyond both it is blank
  }
  DrawText(screen, colours, bar.counterColumn, bar.row, Slot(bar, kCounterFg), Slot(bar, kCounterBg),
           counter.text.substr(0, width));
  bar.shownTotal = bar.total;
  bar.shownDigits = counter.digits;
  bar.shownUsed = counter.used;
}

}  // namespace

void ResetBar(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar) {
  screen.GotoXY(bar.column + kBarCells, bar.row);
  screen.SetBackground(colours[Slot(bar, kPercentBg)]);
  screen.Write(Replicate(kPercentWidth, ' '));
  screen.GotoXY(bar.column, bar.row);
  screen.SetBackground(colours[Slot(bar, kCounterBg)]);
  screen.Write(Replicate(kBarCells, ' '));
  screen.GotoXY(bar.counterColumn, bar.row);
  screen.Write(Replicate(kCounterBlank, ' '));
  bar.filledCells = 0;
  bar.shownPercent = ProgressBar::kNoPercent;
  bar.shownTotal = ProgressBar::kNoCounter;
}

void UpdateBar(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar,
               int32_t current, int32_t total) {
  if (total >= 0) bar.total = total;
  DrawCounter(screen, colours, bar, current);
  if (bar.total == 0) return;

  const double percent = static_cast<double>(current) / static_cast<double>(bar.total) * 100.0;
  const auto cells = static_cast<long long>(std::trunc(percent)) / 5;
  const auto shown = static_cast<long long>(std::round(percent));
  if (shown != bar.shownPercent) {
    char text[32];
    DrawText(screen, colours, bar.column + kBarCells, bar.row, Slot(bar, kPercentFg), Slot(bar, kPercentBg),
             PercentText(text, shown));
    bar.shownPercent = shown;
  }

  // Redrawing 20 cells on every update would cost more than the update itself.
  if (cells != 0 && cells == bar.filledCells) return;
  bar.filledCells = static_cast<uint8_t>(std::clamp(cells, 0LL, static_cast<long long>(kBarCells)));
  DrawCells(screen, colours, bar);
}

void WriteBarMessage(ScreenBuffer& screen, const ColourTable& colours, ProgressBar& bar,
                     std::string_view text) {
  DrawText(screen, colours, bar.column, bar.row, Slot(bar, kCounterFg), Slot(bar, kCounterBg),
           FitField(text, kBarMessageWidth));
  screen.GotoXY(bar.counterColumn, bar.row);
  screen.Write(Replicate(kCounterBlank, ' '));
  bar.filledCells = 0;
  bar.shownPercent = ProgressBar::kNoPercent;
  bar.shownTotal = ProgressBar::kNoCounter;
}

}  // namespace vendol
