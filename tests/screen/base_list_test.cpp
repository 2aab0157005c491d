/*
 * Checks the texts of the main screen that are worked out from plain values: the list of selected
 * bases, the shortened log path and the checking mode. The tests share no state; small helpers
 * build a selection, which is turned into lines and compared. The line-breaking tests choose their
 * numbers so that items land exactly on or just past the width limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/main_screen.h"

namespace vendol {
namespace {

using Lines = std::vector<std::string>;

BaseSelection Range(int first, int last, int step = 1) {
  BaseSelection selection;
  for (int n = first; n <= last; n += step) selection.set(static_cast<size_t>(n));
  return selection;
}

BaseSelection Bases(std::initializer_list<int> numbers) {
  BaseSelection selection;
  for (int n : numbers) selection.set(static_cast<size_t>(n));
  return selection;
}

// Lines of exactly 59 characters (with their final ", "): each holds four runs of
// three bases and three single bases, 22 numbers from `first` on.
BaseSelection FullLines(int lineCount, int first = 100) {
  BaseSelection selection;
  int n = first;
  for (int line = 0; line < lineCount; ++line) {
    // A run such as "100 - 102, " takes 11 characters and a single "116, " takes 5, so 4 * 11 + 3
    // * 5 = 59. This holds only for three-digit numbers. Stepping by 4 and 2 leaves a gap after
    // each item, so neighbours do not merge.
    for (int run = 0; run < 4; ++run, n += 4) selection |= Range(n, n + 2);
    for (int single = 0; single < 3; ++single, n += 2) selection.set(static_cast<size_t>(n));
  }
  return selection;
}

struct ListCase {
  const char* name;
  BaseSelection selection;
  Lines lines;
};

class BaseListTest : public testing::TestWithParam<ListCase> {};

TEST_P(BaseListTest, GroupsRunsIntoItems) {
  EXPECT_EQ(BaseListLines(GetParam().selection), GetParam().lines);
}

// A run is joined with a dash only from three bases on, so 7 and 8 stay separate items. An empty
// selection gives no lines at all, not one empty line.
INSTANTIATE_TEST_SUITE_P(
    Selections, BaseListTest,
    testing::Values(ListCase{"Empty", BaseSelection{}, {}},
                    ListCase{"Single", Bases({255}), {"255"}},
                    ListCase{"Zero", Bases({0}), {"0"}},
                    ListCase{"Pair", Bases({7, 8}), {"7, 8"}},
                    ListCase{"Three", Bases({7, 8, 9}), {"7 - 9"}},
                    ListCase{"Mixed", Bases({1, 2, 3, 5, 7, 8}), {"1 - 3, 5, 7, 8"}},
                    ListCase{"All", Range(0, 255), {"0 - 255"}},
                    ListCase{"PairsApart", Bases({10, 11, 20, 21, 254, 255}),
                             {"10, 11, 20, 21, 254, 255"}}),
    [](const testing::TestParamInfo<ListCase>& param) { return std::string(param.param.name); });

// A twelfth item would bring the line to 60. A line that is continued keeps its final ", "; the
// last line has none.
TEST(BaseListLinesTest, AnItemThatWouldPassColumn59BeginsTheNextLine) {
  // Single bases 100, 102, ...: "100, " is five characters, so eleven fit a line.
  const Lines lines = BaseListLines(Range(100, 130, 2));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, ");
  EXPECT_EQ(lines[1], "122, 124, 126, 128, 130");
}

// The number 120 alone would still fit, at 55 columns, so the break shows that the pair moves as
// one item.
TEST(BaseListLinesTest, APairIsNeverSplitAcrossLines) {
  // Ten single bases fill 50 columns; the pair "120, 121, " needs ten more.
  BaseSelection selection = Range(100, 118, 2);
  selection |= Range(120, 121);
  const Lines lines = BaseListLines(selection);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "120, 121");
}

TEST(BaseListLinesTest, ExactlySixFullLinesAreAllShownWithoutEllipsis) {
  const Lines lines = BaseListLines(FullLines(6));
  ASSERT_EQ(lines.size(), 6u);
  // The sixth line is left out because it ends the list without ", " and is 57 characters long.
  for (size_t n = 0; n < 5; ++n) EXPECT_EQ(lines[n].size(), 59u) << n;
  EXPECT_EQ(lines[5], "210 - 212, 214 - 216, 218 - 220, 222 - 224, 226, 228, 230");
}

// Without its final ", " the sixth line has 57 characters; three dots would make 60, so one is
// lost.
TEST(BaseListLinesTest, MoreThanSixLinesEndTheSixthWithAnEllipsisCutTo59) {
  const Lines lines = BaseListLines(FullLines(7));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "100 - 102, 104 - 106, 108 - 110, 112 - 114, 116, 118, 120, ");
  EXPECT_EQ(lines[5], "210 - 212, 214 - 216, 218 - 220, 222 - 224, 226, 228, 230..");
}

TEST(BaseListLinesTest, AShortSixthLineKeepsTheWholeEllipsis) {
  // Eleven single bases a line: 78 bases make eight lines.
  const Lines lines = BaseListLines(Range(100, 254, 2));
  ASSERT_EQ(lines.size(), 6u);
  // Eleven items without the final ", " take 53 characters, so the dots end at 56.
  EXPECT_EQ(lines[5], "210, 212, 214, 216, 218, 220, 222, 224, 226, 228, 230...");
}

TEST(LogPathTest, PathsUpTo64CharactersAreKeptLongerOnesCut) {
  const std::string path64 = "/" + std::string(63, 'a');
  EXPECT_EQ(ShortenLogPath(path64), path64);
  const std::string path65 = path64 + "b";
  EXPECT_EQ(ShortenLogPath(path65), path64.substr(0, 61) + "...");
  EXPECT_EQ(ShortenLogPath(path65).size(), 64u);
  EXPECT_EQ(ShortenLogPath(""), "");
}

// The expected texts show the argument order: truncate, automatic, forced.
TEST(CheckingModeTest, NamesTheModeAndTruncationOnlyWithARepairMode) {
  EXPECT_EQ(CheckingModeText(false, false, true), "Forced");
  EXPECT_EQ(CheckingModeText(true, false, true), "Forced, truncate unreadable bases");
  EXPECT_EQ(CheckingModeText(false, true, false), "Automatic");
  EXPECT_EQ(CheckingModeText(true, true, false), "Automatic, truncate unreadable bases");
  EXPECT_EQ(CheckingModeText(true, false, false), "None");
  EXPECT_EQ(CheckingModeText(false, false, false), "None");
}

}  // namespace
}  // namespace vendol
