/*
 * Keeps the picture in one row-major array and stamps the current attribute into each cell drawn,
 * so a later colour change leaves earlier cells alone. Cursor moves, writes, clears and cursor
 * shapes raise the version even if no cell differs; a colour change by itself does not. The code
 * page 437 and UTF-8 functions at the end do not touch the grid; chained, they turn a cell's byte
 * into terminal output.
 */
#include "platform/terminal/screen_buffer.h"

#include <algorithm>
#include <array>

namespace vendol {
namespace {

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{}); }

// Out-of-range positions are pulled to the nearest edge: (0, 30) becomes (1, 25). This also brings
// the cursor back after Write has left it below the screen.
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
  // Keeping only the background bits (0x70) lets a foreground below 16 switch blinking off again.
  // On background 1, foreground 20 (0x14) gives 0x10 | 0x04 | 0x80 = 0x94.
  const int blink = (foreground & 0x10) != 0 ? 0x80 : 0;
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (foreground & 0x0F) | blink);
}

// Only eight backgrounds exist; higher values wrap around.
void ScreenBuffer::SetBackground(int background) {
  // The mask 0x8F keeps blink and foreground. Background 9 wraps to 1, turning 0x07 into 0x17.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((background & 0x07) << 4));
}

// After the bottom-right cell the cursor stands below the screen and further
// text is dropped: the PC screen would scroll, and nothing may move the picture.
void ScreenBuffer::Write(std::string_view text) {
  // Row by row: the status panel writes several fields for every other record of a
  // base, so this loop is the display's hot path.
  size_t done = 0;
  while (done < text.size() && row_ <= kRows) {
    // The column is 1..80 here, so there is room for at least one character and the loop advances.
    // Five characters from column 79 put two on this row and three on the next, leaving the cursor
    // at column 4.
    const size_t room = static_cast<size_t>(kColumns - column_ + 1);
    const size_t count = std::min(room, text.size() - done);
    Cell* cell = &cells_[static_cast<size_t>((row_ - 1) * kColumns + (column_ - 1))];
    for (size_t k = 0; k < count; ++k) {
      cell[k].ch = static_cast<uint8_t>(text[done + k]);
      cell[k].attr = attr_;
    }
    done += count;
    column_ += static_cast<int>(count);
    // Wraps as soon as column 80 is filled, not at the next character. After (80, 25) the cursor
    // is at (1, 26), which ends the loop and makes later writes store nothing.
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
  // Each edge is clamped by itself, so a rectangle reaching past the screen clears the part
  // inside. With left above right, or top above bottom, no cell changes. The cursor stays where it
  // is.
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
  // Static because a reference to it is returned; positions off the grid read as a default blank.
  static const Cell kOutside{};
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return kOutside;
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string ScreenBuffer::RowText(int row, int fromColumn, int toColumn) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  // Columns are clamped, whereas a row off the screen gives an empty string, as does a start
  // column after the end column.
  fromColumn = Clamp(fromColumn, 1, kColumns);
  toColumn = Clamp(toColumn, 1, kColumns);
  for (int column = fromColumn; column <= toColumn; ++column) {
    text.push_back(static_cast<char>(At(column, row).ch));
  }
  return text;
}

namespace {

constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by the byte minus 128, so the position of an entry is its meaning; inserting or
// reordering entries shifts the glyphs that follow.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t kHouse = 0x2302;  // what the PC shows for byte 127

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
  if (ch < 32) return kLowGlyphs[ch];
  // Must come before the test below, which would return 127 unchanged as a control character.
  if (ch == 127) return kHouse;
  if (ch < 128) return ch;
  return kHighGlyphs[ch - 128u];
}

// The lead byte carries the length and the top bits, and each following byte carries six more. For
// example, 0x2500 takes the three-byte branch and becomes E2 94 80.
void AppendUtf8(char32_t code, std::string* out) {
  auto byte = [out](char32_t value) { out->push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

}  // namespace vendol
