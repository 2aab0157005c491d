#pragma once
// Helpers for reading the status display cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol::screen_test {

// Slot n holds n modulo 32, so neighbouring slots differ and a cell's attribute
// tells which pair of slots coloured it.
inline ColourTable NumberedColours() {
  ColourTable colours;
  for (int slot = 1; slot <= ColourTable::kSlots; ++slot) {
    colours.Set(slot, static_cast<uint8_t>(slot % 32));
  }
  return colours;
}

// The attribute of foreground slot fg on background slot bg.
inline uint8_t Attr(const ColourTable& colours, int fgSlot, int bgSlot) {
  ScreenBuffer probe;
  probe.SetColours(colours[fgSlot], colours[bgSlot]);
  return probe.Attribute();
}

inline int Background(const Cell& cell) { return (cell.attr >> 4) & 0x07; }

// `text` at (column, row), every cell in `attr`.
inline void ExpectText(const ScreenBuffer& screen, int column, int row, std::string_view text,
                       uint8_t attr) {
  const int last = column + static_cast<int>(text.size()) - 1;
  EXPECT_EQ(screen.RowText(row, column, last), text) << "at (" << column << ", " << row << ")";
  for (int c = column; c <= last; ++c) {
    EXPECT_EQ(screen.At(c, row).attr, attr) << "colour at (" << c << ", " << row << ")";
  }
}

// `count` copies of byte `ch` from (column, row), in `attr`.
inline void ExpectRun(const ScreenBuffer& screen, int column, int row, int count, char ch,
                      uint8_t attr) {
  ExpectText(screen, column, row, std::string(static_cast<size_t>(count), ch), attr);
}

// A console that only keeps the picture and notes how it was asked to show it.
class RecordingConsole final : public Console {
 public:
  void Write(std::string_view text) override { plain += text; }
  void NewLine() override { plain += '\n'; }
  ScreenBuffer& Screen() override { return screen; }
  void BeginFullScreen() override { ++begun; }
  void EndFullScreen() override { ++ended; }
  void Refresh(bool force) override { ++(force ? forcedRefreshes : lazyRefreshes); }
  void SleepMilliseconds(int) override {}
  bool IsTerminal() const override { return false; }

  ScreenBuffer screen;
  std::string plain;
  int begun = 0;
  int ended = 0;
  int forcedRefreshes = 0;
  int lazyRefreshes = 0;
};

}  // namespace vendol::screen_test
