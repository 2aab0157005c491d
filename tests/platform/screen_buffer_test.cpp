/*
 * Checks a character screen of 80 columns by 25 rows that lives in memory. Each test builds its
 * own ScreenBuffer, changes it through cursor, colour, write and clear calls, and reads back
 * cells, row text, attribute or cursor, so no test depends on another. Positions count from 1 and
 * are given column first, then row. Writing and clearing both use the colours set at that moment,
 * so the order of colour calls and output matters.
 */
#include "platform/terminal/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace vendol {
namespace {

TEST(ScreenBufferTest, StartsBlankInLightGreyOnBlackWithTheCursorHome) {
  ScreenBuffer screen;
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(80, 25).attr, 0x07);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_FALSE(screen.CursorHidden());
}

// The attribute holds the foreground modulo 16 in its low nibble, the background modulo 8 in bits
// 4 to 6 and blinking in bit 7. Foreground 31 on 4 gives 0x0F + 0x40 + 0x80 = 0xCF.
struct ColourCase {
  int foreground;
  int background;
  uint8_t attr;
};

class ScreenBufferColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ScreenBufferColourTest, MapsColoursToThePcAttribute) {
  ScreenBuffer screen;
  screen.SetColours(GetParam().foreground, GetParam().background);
  EXPECT_EQ(screen.Attribute(), GetParam().attr);
  screen.Write("x");
  EXPECT_EQ(screen.At(1, 1).attr, GetParam().attr);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ScreenBufferColourTest,
    testing::Values(ColourCase{0, 7, 0x70},    // title row: black on light grey
                    ColourCase{14, 1, 0x1E},   // yellow on blue
                    ColourCase{15, 0, 0x0F},   // bright colours stay in the low nibble
                    ColourCase{16, 0, 0x80},   // 16..31: the colour modulo 16, blinking
                    ColourCase{31, 4, 0xCF},   // blinking white on red
                    ColourCase{12, 8, 0x0C},   // backgrounds are taken modulo 8
                    ColourCase{3, 15, 0x73}));

TEST(ScreenBufferTest, SettingOneColourKeepsTheOther) {
  ScreenBuffer screen;
  screen.SetColours(20, 3);  // blinking red on cyan
  // Blinking belongs to the foreground, so it outlives a new background: 0x80 + 0x10 + 4 = 0x94.
  // The next foreground, 10, is below 16 and drops it.
  screen.SetBackground(1);
  EXPECT_EQ(screen.Attribute(), 0x94);
  screen.SetForeground(10);
  EXPECT_EQ(screen.Attribute(), 0x1A);
}

TEST(ScreenBufferTest, WriteAdvancesAndAFullRowEndsAtTheStartOfTheNext) {
  ScreenBuffer screen;
  // Two cells are left in row 3: a and b fill columns 79 and 80, c lands in column 1 of row 4, and
  // the cursor stops after it.
  screen.GotoXY(79, 3);
  screen.Write("abc");
  EXPECT_EQ(screen.RowText(3, 79, 80), "ab");
  EXPECT_EQ(screen.At(80, 3).ch, 'b');
  EXPECT_EQ(screen.At(1, 4).ch, 'c');
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 4);

  screen.GotoXY(1, 5);
  // The step to the next row comes with the 80th character itself and does not wait for another
  // write.
  screen.Write(std::string(80, '='));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 6);
}

TEST(ScreenBufferTest, NothingIsWrittenPastTheBottomRightCorner) {
  ScreenBuffer screen;
  screen.GotoXY(79, 25);
  screen.Write("xyz!");
  EXPECT_EQ(screen.RowText(25, 79, 80), "xy");
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));  // the picture never scrolls or wraps
  // A further write once the corner is filled must not reappear at the top either.
  screen.Write("more");
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
}

TEST(ScreenBufferTest, GotoOutsideTheScreenStaysOnIt) {
  ScreenBuffer screen;
  // Column and row are clamped separately: 0 becomes 1 and 99 becomes 25.
  screen.GotoXY(0, 99);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);
  screen.GotoXY(200, -4);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(ScreenBufferTest, ClearScreenFillsWithTheCurrentColoursAndHomesTheCursor) {
  ScreenBuffer screen;
  screen.GotoXY(10, 10);
  screen.Write("text");
  screen.SetColours(0, 7);
  screen.ClearScreen();
  for (int row : {1, 10, 25}) EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(screen.At(80, 25).attr, 0x70);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(ScreenBufferTest, ClearRectTouchesOnlyTheRectangle) {
  ScreenBuffer screen;
  for (int row = 1; row <= 25; ++row) {
    screen.GotoXY(1, row);
    screen.Write(std::string(80, '#'));
  }
  screen.SetColours(8, 2);
  // The edges are left, top, right, bottom, all inclusive: columns 2 to 77 are 76 blanks, leaving
  // column 1 and columns 78 to 80.
  screen.ClearRect(2, 3, 77, 10);
  EXPECT_EQ(screen.RowText(2), std::string(80, '#'));
  EXPECT_EQ(screen.RowText(3), "#" + std::string(76, ' ') + "###");
  EXPECT_EQ(screen.RowText(10), "#" + std::string(76, ' ') + "###");
  EXPECT_EQ(screen.RowText(11), std::string(80, '#'));
  EXPECT_EQ(screen.At(2, 3).attr, 0x28);
  EXPECT_EQ(screen.At(1, 3).attr, 0x07);

  screen.ClearRect(75, 20, 120, 40);  // clipped to the screen
  EXPECT_EQ(screen.RowText(25, 74, 80), "#      ");
}

TEST(ScreenBufferTest, CursorShapeKindTwoHidesTheCursor) {
  ScreenBuffer screen;
  for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{7}}) {
    screen.SetCursorShape(kind);
    EXPECT_FALSE(screen.CursorHidden()) << int{kind};
    EXPECT_EQ(screen.CursorShape(), kind);
  }
  screen.SetCursorShape(2);
  EXPECT_TRUE(screen.CursorHidden());
}

TEST(ScreenBufferTest, EveryChangeMovesTheVersion) {
  ScreenBuffer screen;
  uint64_t last = screen.Version();
  // Each call also takes the present version as the new starting point, so every step is judged
  // alone. The tests rely on the version differing, not on how far it moves.
  auto changed = [&] {
    const bool moved = screen.Version() != last;
    last = screen.Version();
    return moved;
  };
  screen.Write("a");
  EXPECT_TRUE(changed());
  screen.ClearRect(1, 1, 2, 2);
  EXPECT_TRUE(changed());
  screen.ClearScreen();
  EXPECT_TRUE(changed());
  screen.SetCursorShape(2);
  EXPECT_TRUE(changed());
  screen.GotoXY(5, 5);
  EXPECT_TRUE(changed());
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));  // reading changes nothing
  EXPECT_FALSE(changed());
}

TEST(ScreenBufferTest, OutsideCellsReadAsBlank) {
  ScreenBuffer screen;
  EXPECT_EQ(screen.At(0, 1).ch, ' ');
  EXPECT_EQ(screen.At(81, 25).ch, ' ');
  // A row outside the screen gives an empty string, not 80 blanks.
  EXPECT_EQ(screen.RowText(26), "");
}

}  // namespace
}  // namespace vendol
