#include "platform/terminal/screen_buffer.h"

#include <algorithm>

namespace vendol {
namespace {

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{}); }

void ScreenBuffer::GotoXY(int column, int row) {
  column_ = Clamp(column, 1, kColumns);
  row_ = Clamp(row, 1, kRows);
  ++version_;
}

void ScreenBuffer::SetColours(int foreground, int background) {
  SetForeground(foreground);
  SetBackground(background);
}

// A foreground of 16..31 is the colour modulo 16, blinking.
void ScreenBuffer::SetForeground(int foreground) {
  const int blink = (foreground & 0x10) != 0 ? 0x80 : 0;
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (foreground & 0x0F) | blink);
}

// Only eight backgrounds exist; higher values wrap around.
void ScreenBuffer::SetBackground(int background) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((background & 0x07) << 4));
}

// After the bottom-right cell the cursor stands below the screen and further
// text is dropped: the PC screen would scroll, and nothing may move the picture.
void ScreenBuffer::Write(std::string_view text) {
  // Row by row: the status panel writes several fields for every other record of a
  // base, so this loop is the display's hot path.
  size_t done = 0;
  while (done < text.size() && row_ <= kRows) {
    const size_t room = static_cast<size_t>(kColumns - column_ + 1);
    const size_t count = std::min(room, text.size() - done);
    Cell* cell = &cells_[static_cast<size_t>((row_ - 1) * kColumns + (column_ - 1))];
    for (size_t k = 0; k < count; ++k) {
      cell[k].ch = static_cast<uint8_t>(text[done + k]);
      cell[k].attr = attr_;
    }
    done += count;
    column_ += static_cast<int>(count);
    if (column_ > kColumns) {
      column_ = 1;
      ++row_;
    }
  }
  ++version_;
}

void ScreenBuffer::ClearScreen() {
  cells_.fill(Cell{' ', attr_});
  column_ = 1;
  row_ = 1;
  ++version_;
}

void ScreenBuffer::ClearRect(int left, int top, int right, int bottom) {
  left = Clamp(left, 1, kColumns);
  right = Clamp(right, 1, kColumns);
  top = Clamp(top, 1, kRows);
  bottom = Clamp(bottom, 1, kRows);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))] = Cell{' ', attr_};
    }
  }
  ++version_;
}

// Kind 2 hides the cursor; 1 and 3 give the underline, anything else the block.
void ScreenBuffer::SetCursorShape(uint8_t kind) {
  cursorShape_ = kind;
  ++version_;
}

const Cell& ScreenBuffer::At(int column, int row) const {
  static const Cell kOutside{};
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return kOutside;
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string ScreenBuffer::RowText(int row, int fromColumn, int toColumn) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  fromColumn = Clamp(fromColumn, 1, kColumns);
  toColumn = Clamp(toColumn, 1, kColumns);
  for (int column = fromColumn; column <= toColumn; ++column) {
    text.push_back(static_cast<char>(At(column, row).ch));
  }
  return text;
}

}  // namespace vendol
