/*
 * Turns the text of a terminal capture into rows of coloured cells and answers questions about
 * them. The constructor parses in one pass: a newline closes a row, an escape sequence may change
 * the current colour, and each other character becomes one cell carrying that colour. The queries
 * only read the stored rows. Positions are range-checked before they become vector indexes, so
 * asking outside the screen yields spaces, an empty text or default colours.
 */
#include "e2e/captured_screen.h"

#include <algorithm>
#include <cstdlib>

namespace vendol::e2e {
namespace {

constexpr char kEscape = '\x1b';

// The lead byte alone gives the length: 0xE2 starts a three-byte character. A stray continuation
// byte counts as 1, so the parser still moves forward.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// An empty field reads as 0 because atoi finds no digits, so empty parameters yield {0}, a reset,
// and "1;31" yields {1, 31}.
std::vector<int> SgrParameters(std::string_view text) {
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find_first_of(";:", start), text.size());
    values.push_back(std::atoi(std::string(text.substr(start, end - start)).c_str()));
    if (end == text.size()) break;
    start = end + 1;
  }
  return values;
}

// Follows the colour changes of one "select graphic rendition" sequence; the
// attributes besides colour (bold, blink, reverse) do not matter here.
void ApplySgr(std::string_view parameters, CellColour& colour) {
  const std::vector<int> values = SgrParameters(parameters);
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      colour = CellColour{};
    } else if (v >= 30 && v <= 37) {
      colour.foreground = v - 30;
    } else if (v >= 90 && v <= 97) {
      colour.foreground = v - 90 + 8;
    } else if (v == 39) {
      colour.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      colour.background = v - 40;
    } else if (v >= 100 && v <= 107) {
      colour.background = v - 100 + 8;
    } else if (v == 49) {
      colour.background = -1;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? colour.foreground : colour.background) = values[i + 2];
      // Skips the mode and the colour number, which would otherwise be read as codes: in "38;5;44"
      // the 44 is the foreground, not background 4.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 1 < values.size() && values[i + 1] == 2) {
      i += 4;  // a direct RGB colour has no number; tmux gives none for this display
    }
  }
}

// Consumes the escape sequence at `start`; returns where the text goes on.
size_t ConsumeEscape(std::string_view capture, size_t start, CellColour& colour) {
  size_t i = start + 1;
  if (i >= capture.size()) return i;
  if (capture[i] != '[') return i + 1;  // a two-byte sequence such as a character set choice
  const size_t parametersStart = ++i;
  while (i < capture.size() && (capture[i] < 0x40 || capture[i] > 0x7E)) ++i;
  // A sequence cut off by the end of the capture returns the capture's size, which ends the
  // caller's loop.
  if (i >= capture.size()) return i;
  // Sequences with another final byte, such as cursor moves, are skipped without effect.
  if (capture[i] == 'm') ApplySgr(capture.substr(parametersStart, i - parametersStart), colour);
  return i + 1;
}

}  // namespace

CapturedScreen::CapturedScreen(std::string_view capture) {
  // tmux writes only the changes of colour, also from one row to the next.
  CellColour colour;
  std::vector<Cell> row;
  size_t i = 0;
  while (i < capture.size()) {
    const char c = capture[i];
    if (c == '\n') {
      rows_.push_back(std::move(row));
      // A moved-from vector has no promised content, so it is emptied before reuse.
      row.clear();
      ++i;
    } else if (c == kEscape) {
      i = ConsumeEscape(capture, i, colour);
    } else {
      // Clamped so that a character cut off at the end does not push i past the capture.
      const size_t length = std::min(Utf8Length(static_cast<unsigned char>(c)), capture.size() - i);
      row.push_back(Cell{std::string(capture.substr(i, length)), colour});
      i += length;
    }
  }
  // A last row without a newline still counts; a final newline adds no empty row.
  if (!row.empty()) rows_.push_back(std::move(row));
}

const CapturedScreen::Cell* CapturedScreen::At(int column, int row) const {
  if (row < 1 || row > rows() || column < 1) return nullptr;
  const std::vector<Cell>& cells = rows_[static_cast<size_t>(row - 1)];
  if (static_cast<size_t>(column) > cells.size()) return nullptr;
  return &cells[static_cast<size_t>(column - 1)];
}

std::string CapturedScreen::Text(int column, int row, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const Cell* cell = At(c, row);
    text += cell != nullptr ? cell->character : " ";
  }
  return text;
}

std::string CapturedScreen::Row(int row) const {
  if (row < 1 || row > rows()) return "";
  std::string text;
  for (const Cell& cell : rows_[static_cast<size_t>(row - 1)]) text += cell.character;
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

int CapturedScreen::FindRow(std::string_view text) const {
  for (int row = 1; row <= rows(); ++row) {
    if (Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

CellColour CapturedScreen::ColourAt(int column, int row) const {
  const Cell* cell = At(column, row);
  return cell != nullptr ? cell->colour : CellColour{};
}

std::string CapturedScreen::Dump() const {
  std::string text = "screen:\n";
  for (int row = 1; row <= rows(); ++row) {
    const std::string number = std::to_string(row);
    // Pads the number to three columns. The min keeps the unsigned subtraction from wrapping when
    // a number has more than three digits.
    text += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + "|" + Row(row) + "\n";
  }
  return text;
}

}  // namespace vendol::e2e
