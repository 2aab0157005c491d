#pragma once
// A terminal screen as tmux's capture-pane prints it, read back into cells so that
// a test can look at a text or a colour by (column, row), both counted from 1.
#include <string>
#include <string_view>
#include <vector>

namespace vendol::e2e {

// Terminal colour numbers (0..255); -1 is the terminal's default colour.
struct CellColour {
  int foreground = -1;
  int background = -1;
  bool operator==(const CellColour&) const = default;
};

class CapturedScreen {
 public:
  CapturedScreen() = default;
  // capture: the output of capture-pane -p, with or without -e (colour escapes).
  explicit CapturedScreen(std::string_view capture);

  int rows() const { return static_cast<int>(rows_.size()); }
  // The characters of `length` cells from (column, row), as UTF-8. tmux drops the
  // spaces at a row's end, so cells past it, and rows past the last, read as spaces.
  std::string Text(int column, int row, int length) const;
  // A whole row without its trailing spaces; "" for a row past the last.
  std::string Row(int row) const;
  // The first row whose text contains `text`, or 0.
  int FindRow(std::string_view text) const;
  // Known only when the capture carried colours; else the default colours.
  CellColour ColourAt(int column, int row) const;
  // The rows, numbered, for failure messages.
  std::string Dump() const;

 private:
  struct Cell {
    std::string character;
    CellColour colour;
  };
  const Cell* At(int column, int row) const;

  std::vector<std::vector<Cell>> rows_;
};

}  // namespace vendol::e2e
