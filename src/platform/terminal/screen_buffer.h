#pragma once
// The 80x25 text screen as a grid of cells (a code page 437 byte and a PC colour
// attribute). Every drawing operation of the program writes into it; the terminal
// backend only copies it out, and tests read it cell by cell. Below it, the
// Unicode characters the bytes of code page 437 stand for on a terminal.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendol {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // PC attribute: bits 0-3 foreground, 4-6 background, 7 blink
};

class ScreenBuffer final {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  ScreenBuffer();
  // Coordinates are (column, row), both from 1.
  void GotoXY(int column, int row);
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  // Foreground 0..31 (16..31 blinking), background taken modulo 8.
  void SetColours(int foreground, int background);
  void SetForeground(int foreground);
  void SetBackground(int background);
  uint8_t Attribute() const { return attr_; }
  // Writes at the cursor and advances it; a full row moves the cursor to the
  // start of the next row. Nothing is ever written past (80, 25).
  void Write(std::string_view text);
  void ClearScreen();  // spaces in the current colours, cursor to (1, 1)
  void ClearRect(int left, int top, int right, int bottom);
  void SetCursorShape(uint8_t kind);
  uint8_t CursorShape() const { return cursorShape_; }
  bool CursorHidden() const { return cursorShape_ == 2; }

  const Cell& At(int column, int row) const;
  // The characters of a row (or part of it) as bytes.
  std::string RowText(int row, int fromColumn = 1, int toColumn = kColumns) const;
  // Incremented on every change, so a backend can tell whether to redraw.
  uint64_t Version() const { return version_; }

 private:
  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  uint8_t attr_ = 0x07;
  uint8_t cursorShape_ = 1;
  uint64_t version_ = 0;
};

// Code page 437, the PC console's character set, and its Unicode equivalents.
// The Unicode character a PC console shows for byte `ch`. Control bytes 1..31 and
// 127 map to the glyphs the PC draws for them; byte 0 shows as a space.
char32_t Cp437ToUnicode(uint8_t ch);

// Appends the UTF-8 encoding of `code` to *out.
void AppendUtf8(char32_t code, std::string* out);

}  // namespace vendol
