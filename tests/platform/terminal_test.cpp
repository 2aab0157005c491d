#include "platform/terminal/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/terminal/screen_buffer.h"

namespace vendol {
namespace {

struct RowCase {
  int screenRow;
  int terminalRows;
  int expected;  // 0: not shown
};

class TerminalRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(TerminalRowTest, PutsTheScreenRowWhereTheTerminalCanShowIt) {
  EXPECT_EQ(TerminalRowOf(GetParam().screenRow, GetParam().terminalRows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Heights, TerminalRowTest,
                         testing::Values(
                             // 25 rows or more: the PC screen as it is, in the top-left part.
                             RowCase{1, 25, 1}, RowCase{13, 25, 13}, RowCase{25, 25, 25}, RowCase{25, 50, 25},
                             // 24 rows: the background row 13 goes, the rows under it move up.
                             RowCase{12, 24, 12}, RowCase{13, 24, 0}, RowCase{14, 24, 13}, RowCase{24, 24, 23},
                             RowCase{25, 24, 24},
                             // Fewer: the top part, and the bottom row on the last row.
                             RowCase{1, 20, 1}, RowCase{13, 20, 13}, RowCase{19, 20, 19}, RowCase{20, 20, 0},
                             RowCase{24, 20, 0}, RowCase{25, 20, 20}, RowCase{1, 1, 0}, RowCase{25, 1, 1},
                             // Outside the screen or no terminal rows at all: nothing.
                             RowCase{0, 25, 0}, RowCase{26, 30, 0}, RowCase{25, 0, 0}));

// Whatever the height, no two screen rows share a terminal row, their order is
// kept, the bottom row is on the last terminal row, and no terminal row that could
// show a screen row is left empty.
TEST(TerminalRowsTest, FillsEveryHeightInOrderWithTheBottomRowLast) {
  for (int height = 1; height <= 30; ++height) {
    std::vector<int> shown;
    for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
      const int at = TerminalRowOf(row, height);
      if (at != 0) shown.push_back(at);
    }
    const int expectedCount = std::min(height, ScreenBuffer::kRows);
    ASSERT_EQ(static_cast<int>(shown.size()), expectedCount) << "height " << height;
    for (int i = 0; i < expectedCount; ++i) EXPECT_EQ(shown[static_cast<size_t>(i)], i + 1) << "height " << height;
    EXPECT_EQ(TerminalRowOf(ScreenBuffer::kRows, height), expectedCount) << "height " << height;
  }
}

}  // namespace
}  // namespace vendol
