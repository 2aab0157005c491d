/*
 * Follows one progress bar on a screen buffer: UpdateBar writes a counter, a percentage and 20
 * cells, ResetBar blanks them, and WriteBarMessage puts a text over cells and percentage. The bar
 * remembers what it last showed so that an update can leave unchanged parts alone, and several
 * tests check that this memory is dropped once something else has overwritten the row. Each test
 * starts with a fresh buffer and bar, then calls the functions in a chosen order on that shared
 * state.
 */
#include "screen/progress_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screen_test_support.h"

namespace vendol {
namespace {

using screen_test::Attr;
using screen_test::Background;
using screen_test::ExpectRun;
using screen_test::ExpectText;
using screen_test::NumberedColours;

// In the PC character set 219 is a full block and 178 a dark shade.
constexpr char kFilled = static_cast<char>(219);
constexpr char kEmpty = static_cast<char>(178);
// Row and first slot are those the main screen gives to readingBar.
constexpr int kRow = 19;
constexpr int kBase = 59;

class ProgressBarTest : public testing::Test {
 protected:
  ProgressBarTest() : colours_(NumberedColours()) {
    // Only the place and colours are set. The total keeps its starting value of 0, which the test
    // of the extremes relies on.
    bar_.column = 13;
    bar_.row = kRow;
    bar_.counterColumn = 53;
    bar_.colourBase = kBase;
  }

  // The arguments are offsets into the bar's own block of slots: offset 8 is slot 67 here.
  uint8_t A(int fgOffset, int bgOffset) const {
    return Attr(colours_, kBase + fgOffset, kBase + bgOffset);
  }
  void Update(int32_t current, int32_t total) { UpdateBar(screen_, colours_, bar_, current, total); }

  void ExpectCounter(const std::string& text) {
    // The counter field has 25 columns, 53 to 77. A longer text would make the unsigned
    // subtraction wrap around to a huge length.
    ExpectText(screen_, 53, kRow, text + std::string(25 - text.size(), ' '), A(8, 9));
  }
  void ExpectPercent(const std::string& threeColumns) {
    // Three blanks, three digits, the percent sign and three more blanks fill the ten columns 33
    // to 42.
    ExpectText(screen_, 33, kRow, "   " + threeColumns + "%   ", A(4, 5));
  }
  void ExpectCells(int filled) {
    // Each cell stands for 5 %, and the two runs together cover the 20 columns 13 to 32.
    ExpectRun(screen_, 13, kRow, filled, kFilled, A(3, 9));
    ExpectRun(screen_, 13 + filled, kRow, 20 - filled, kEmpty, A(2, 9));
  }
  // Marks the cells, to see whether the next update draws them.
  void Scribble() {
    screen_.GotoXY(13, kRow);
    // An x is neither a filled nor an empty cell, so one that survives proves that the cells were
    // not drawn again.
    screen_.Write(std::string(20, 'x'));
  }

  ColourTable colours_;
  ScreenBuffer screen_;
  ProgressBar bar_;
};

struct UpdateCase {
  int32_t current;
  int32_t total;
  const char* counter;
  const char* percent;  // three columns, right-aligned
  int cells;
};

class UpdateBarTest : public ProgressBarTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateBarTest, ShowsCounterPercentageAndCells) {
  const UpdateCase& c = GetParam();
  Update(c.current, c.total);
  ExpectCounter(c.counter);
  ExpectPercent(c.percent);
  ExpectCells(c.cells);
  EXPECT_EQ(bar_.filledCells, c.cells);
  EXPECT_EQ(bar_.total, c.total);
}

// The percentage is rounded with halves going up: 1 of 8 is 12.5 % and shows 13. Cells count full
// steps of 5 %, which gives 2. Above the total the percentage goes on, so 9 of 8 shows 113, but
// the cells stop at 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateBarTest,
    testing::Values(UpdateCase{1, 8, "1 of 8", " 13", 2},        // 12.5 % rounds up
                    UpdateCase{3, 8, "3 of 8", " 38", 7},        // 37.5 %
                    UpdateCase{1, 3, "1 of 3", " 33", 6},
                    UpdateCase{2, 3, "2 of 3", " 67", 13},       // 66.7 %: cells from 66
                    UpdateCase{8, 8, "8 of 8", "100", 20},
                    UpdateCase{9, 8, "9 of 8", "113", 20},       // above the total
                    UpdateCase{4, 100, "4 of 100", "  4", 0},    // below 5 %
                    UpdateCase{0, 65535, "0 of 65535", "  0", 0},
                    UpdateCase{65535, 65535, "65535 of 65535", "100", 20}));

TEST_F(ProgressBarTest, ATotalOfZeroShowsOnlyTheCounter) {
  Update(5, 0);
  ExpectCounter("5 of 0");
  // There is no percentage of a zero total, and working one out would divide by zero, so columns
  // 13 to 42 stay blank.
  EXPECT_EQ(screen_.RowText(kRow, 13, 42), std::string(30, ' '));
  EXPECT_EQ(bar_.filledCells, 0);
}

TEST_F(ProgressBarTest, ANegativeTotalKeepsTheStoredOne) {
  bar_.total = 4;
  // A negative total means the stored one: 2 of 4 gives 50 % and 10 cells.
  Update(2, -1);
  ExpectCounter("2 of 4");
  ExpectPercent(" 50");
  ExpectCells(10);
  EXPECT_EQ(bar_.total, 4);
  Update(3, 0);  // zero is a total like any other
  ExpectCounter("3 of 0");
  EXPECT_EQ(bar_.total, 0);
}

TEST_F(ProgressBarTest, TheSameNumberOfCellsRedrawsOnlyCounterAndPercentage) {
  Update(10, 80);  // 12.5 %: 2 cells
  Scribble();
  Update(11, 80);  // 13.75 %: still 2 cells
  EXPECT_EQ(screen_.RowText(kRow, 13, 32), std::string(20, 'x'));
  ExpectCounter("11 of 80");
  ExpectPercent(" 14");
  // The number of cells changes from 2 to 4, so all 20 columns are drawn and the marks vanish.
  Update(16, 80);  // 20 %: 4 cells
  ExpectCells(4);
}

// A filledCells of 0 also marks a bar with no cells drawn, so two equal zeros cannot be taken as a
// reason to skip drawing.
TEST_F(ProgressBarTest, NoFilledCellsAlwaysRedrawsTheCells) {
  Update(1, 100);
  Scribble();
  Update(2, 100);
  ExpectCells(0);
}

TEST_F(ProgressBarTest, ResetBlanksTheBarKeepsTheTotalAndForcesTheNextDraw) {
  Update(10, 80);
  ResetBar(screen_, colours_, bar_);
  EXPECT_EQ(screen_.RowText(kRow, 13, 42), std::string(30, ' '));
  EXPECT_EQ(screen_.RowText(kRow, 53, 77), std::string(25, ' '));
  EXPECT_EQ(Background(screen_.At(13, kRow)), colours_[kBase + 9] % 8);
  EXPECT_EQ(Background(screen_.At(33, kRow)), colours_[kBase + 5] % 8);
  EXPECT_EQ(Background(screen_.At(53, kRow)), colours_[kBase + 9] % 8);
  EXPECT_EQ(bar_.filledCells, 0);
  EXPECT_EQ(bar_.total, 80);
  // 10 of the kept 80 makes 2 cells, the same number as before the reset; they are drawn because
  // filledCells went back to 0.
  Update(10, -1);
  ExpectCells(2);
}

TEST_F(ProgressBarTest, AMessageCoversCellsAndPercentageBlanksTheCounterAndForcesTheNextDraw) {
  Update(10, 80);
  // 34 characters, four more than the area holds.
  const std::string longText = "1234567890123456789012345678901234";
  WriteBarMessage(screen_, colours_, bar_, longText);
  ExpectText(screen_, 13, kRow, longText.substr(0, 30), A(8, 9));
  EXPECT_EQ(screen_.RowText(kRow, 43, 44), "  ");  // nothing past the 30 columns
  EXPECT_EQ(screen_.RowText(kRow, 53, 77), std::string(25, ' '));
  EXPECT_EQ(bar_.filledCells, 0);

  // A shorter message must wipe out the longer one: 17 characters and 13 blanks make 30.
  WriteBarMessage(screen_, colours_, bar_, "12 messages read.");
  ExpectText(screen_, 13, kRow, "12 messages read." + std::string(13, ' '), A(8, 9));

  Update(10, -1);
  ExpectCells(2);
  ExpectPercent(" 13");
}

TEST_F(ProgressBarTest, PercentageIsShownAgainAfterTheAreaWasOverwritten) {
  Update(1, 8);
  ExpectPercent(" 13");
  // The percentage is 13 before and after, so the update writes it again only if the message made
  // the bar forget what it had shown. The reset below must do the same.
  WriteBarMessage(screen_, colours_, bar_, "5 messages read.");
  Update(1, 8);
  ExpectPercent(" 13");
  ResetBar(screen_, colours_, bar_);
  Update(1, 8);
  ExpectPercent(" 13");
  ExpectCounter("1 of 8");
}

TEST_F(ProgressBarTest, CounterAndPercentageFitTheirFieldsAtTheExtremes) {
  Update(-2147483647 - 1, -1);  // a negative total keeps the stored 0: counter only
  ExpectCounter("-2147483648 of 0");
  // The percentage is 100 times the count here, which needs more than 32 bits. Its text grows to
  // 19 columns, 33 to 51, and so still ends before the counter in column 53.
  Update(2147483647, 1);
  ExpectText(screen_, 53, kRow, "2147483647 of 1" + std::string(10, ' '), A(8, 9));
  ExpectText(screen_, 33, kRow, "   214748364700%   ", A(4, 5));
}

// The counter is rewritten only as far as it can have changed; whatever came
// before, the row must read as if the last update were the only one.
struct SequenceCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> updates;  // {-1, -1}: a bar message, {-2, -2}: a reset
};

class UpdateSequenceTest : public ProgressBarTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(UpdateSequenceTest, RowReadsAsAFreshDrawOfTheLastUpdate) {
  for (const auto& [current, total] : GetParam().updates) {
    // -1 and -2 are markers, so a sequence cannot use them as real counts; NegativeCount takes -5
    // instead.
    if (current == -1) {
      WriteBarMessage(screen_, colours_, bar_, "9999 messages read.");
    } else if (current == -2) {
      ResetBar(screen_, colours_, bar_);
    } else {
      Update(current, total);
    }
  }
  ScreenBuffer fresh;
  // The copy keeps the place, colours and total of the used bar. With its memory cleared below,
  // the update has to draw every part.
  ProgressBar freshBar = bar_;
  freshBar.filledCells = 0;
  freshBar.shownPercent = ProgressBar::kNoPercent;
  freshBar.shownTotal = ProgressBar::kNoCounter;
  // The last entry of a sequence must be a real update, as its numbers go straight to UpdateBar
  // without a look at the markers.
  const auto& [current, total] = GetParam().updates.back();
  UpdateBar(fresh, colours_, freshBar, current, total);
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(screen_.At(column, kRow).ch, fresh.At(column, kRow).ch) << "column " << column;
    EXPECT_EQ(screen_.At(column, kRow).attr, fresh.At(column, kRow).attr) << "column " << column;
  }
}

// The sequences change the length of the counter or what the bar remembers. From "100000 of
// 100000" to "1 of 1", for example, ten old characters must be blanked.
INSTANTIATE_TEST_SUITE_P(
    Sequences, UpdateSequenceTest,
    testing::Values(SequenceCase{"SameTotalSameDigits", {{2, 500}, {4, 500}, {8, 500}}},
                    SequenceCase{"CountGainsADigit", {{8, 500}, {10, 500}}},
                    SequenceCase{"CountLosesADigit", {{10, 500}, {9, 500}}},
                    SequenceCase{"TotalShrinksByADigit", {{12, 1000}, {12, 999}}},
                    SequenceCase{"BothShrink", {{100000, 100000}, {1, 1}}},
                    SequenceCase{"TotalGrows", {{5, 9}, {5, 65535}}},
                    SequenceCase{"NegativeCount", {{-5, 10}, {5, 10}}},
                    SequenceCase{"LongestCounterThenShort", {{-2147483647, 0}, {1, 2}}},
                    SequenceCase{"AfterABarMessage", {{3, 10}, {-1, -1}, {3, 10}}},
                    SequenceCase{"AfterAReset", {{30, 60}, {-2, -2}, {31, 60}}}),
    [](const testing::TestParamInfo<SequenceCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vendol
