#include <gtest/gtest.h>

#include <string>

#include "run/run_options.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"
#include "screen_test_support.h"

namespace vendol {
namespace {

using screen_test::Attr;
using screen_test::Background;
using screen_test::ExpectRun;
using screen_test::ExpectText;
using screen_test::NumberedColours;
using screen_test::RecordingConsole;

constexpr char kShade = static_cast<char>(176);
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kVertical = static_cast<char>(186);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);

// 70 characters: longer than the 64 columns of the field.
const std::string kLongLogPath =
    "/srv/bbs/kestrada/logs/maintenance/nightly/packing-activity-2024.log";

BaseSelection Bases(std::initializer_list<int> numbers) {
  BaseSelection selection;
  for (int n : numbers) selection.set(static_cast<size_t>(n));
  return selection;
}

class MainScreenTest : public testing::Test {
 protected:
  MainScreenTest() : colours_(NumberedColours()), status_(console_, colours_) {}

  uint8_t A(int fg, int bg) const { return Attr(colours_, fg, bg); }
  const ScreenBuffer& S() const { return console_.screen; }

  // The frame of a box from column 1 to 78 with its shadow; s is its first slot.
  void ExpectBox(int top, int bottom, const std::string& title, int titleColumn, int s) {
    const uint8_t frame = A(s, s + 1);
    const std::string bracketed = "[ " + title + " ]";
    ExpectText(S(), 1, top, std::string(1, kTopLeft), frame);
    ExpectRun(S(), 2, top, titleColumn - 2, kHorizontal, frame);
    ExpectText(S(), titleColumn, top, bracketed, frame);
    const int afterTitle = titleColumn + static_cast<int>(bracketed.size());
    ExpectRun(S(), afterTitle, top, 78 - afterTitle, kHorizontal, frame);
    ExpectText(S(), 78, top, std::string(1, kTopRight), frame);
    for (int row = top + 1; row < bottom; ++row) {
      ExpectText(S(), 1, row, std::string(1, kVertical), frame);
      ExpectText(S(), 78, row, std::string(1, kVertical), frame);
      EXPECT_EQ(Background(S().At(2, row)), colours_[s + 4] % 8) << "interior row " << row;
    }
    ExpectText(S(), 1, bottom, kBottomLeft + std::string(76, kHorizontal) + kBottomRight, frame);
    const uint8_t shadow = A(s + 2, s + 3);
    for (int row = top + 1; row <= bottom; ++row) ExpectRun(S(), 79, row, 2, kShade, shadow);
    ExpectRun(S(), 3, bottom + 1, 78, kShade, shadow);
    // The shaded background shows at the corners the shadow leaves open.
    ExpectRun(S(), 79, top, 2, kShade, A(1, 2));
    ExpectRun(S(), 1, bottom + 1, 2, kShade, A(1, 2));
  }

  ColourTable colours_;
  RecordingConsole console_;
  StatusScreen status_;
};

TEST_F(MainScreenTest, DrawsTheWholeScreenForARunWithAutomaticRepairAndTruncation) {
  status_.DrawMainScreen(Bases({1, 2, 3, 5, 7, 8}), true, true, false, kLongLogPath);

  EXPECT_EQ(console_.begun, 1);
  EXPECT_GE(console_.forcedRefreshes, 1);
  EXPECT_TRUE(S().CursorHidden());

  ExpectText(S(), 1, 1, "Vendol v1.1" + std::string(69, ' '), A(3, 4));
  ExpectText(S(), 1, 25, "Press ", A(3, 4));
  ExpectText(S(), 7, 25, "ESC", A(5, 6));
  ExpectText(S(), 10, 25, " to abort program. . .", A(3, 4));
  ExpectRun(S(), 32, 25, 49, ' ', A(3, 4));  // the cleared screen

  ExpectRun(S(), 1, 13, 80, kShade, A(1, 2));
  ExpectBox(2, 11, "Program Configuration", 27, 7);
  ExpectBox(14, 23, "Program Status", 31, 24);

  ExpectText(S(), 3, 3, "Bases to Pack:  ", A(12, 13));
  ExpectText(S(), 19, 3, "1 - 3, 5, 7, 8", A(14, 15));
  EXPECT_EQ(S().RowText(3, 33, 77), std::string(45, ' '));
  EXPECT_EQ(S().RowText(4, 2, 77), std::string(76, ' '));
  ExpectText(S(), 3, 9, "Bad Message Checking:  ", A(16, 17));
  ExpectText(S(), 26, 9, "Automatic, truncate unreadable bases", A(18, 19));
  ExpectText(S(), 3, 10, "Log File:  ", A(20, 21));
  ExpectText(S(), 14, 10, kLongLogPath.substr(0, 61) + "...", A(22, 23));

  ExpectText(S(), 3, 15, "Working:", A(29, 30));
  ExpectText(S(), 45, 15, "Base", A(35, 36));
  ExpectText(S(), 3, 16, "Message Base Name:", A(39, 40));
  ExpectText(S(), 3, 17, "Currently:", A(43, 44));
  ExpectText(S(), 3, 18, "Fixing:", A(47, 48));
  ExpectText(S(), 45, 18, "Message", A(55, 56));
  ExpectText(S(), 3, 19, "Reading:", A(59, 60));
  ExpectText(S(), 45, 19, "Message", A(65, 66));
  ExpectText(S(), 3, 20, "Packing:", A(69, 70));
  ExpectText(S(), 45, 20, "Message", A(75, 76));
  ExpectText(S(), 3, 21, "Writing:", A(79, 80));
  ExpectText(S(), 45, 21, "Message", A(85, 86));
  ExpectText(S(), 3, 22, "Last Error:", A(89, 90));

  // The changing fields wait blank in the box's interior colour.
  struct Field {
    int column, row, width;
  };
  for (const Field& f : {Field{23, 16, 40}, Field{14, 17, 33}, Field{16, 22, 37},
                         Field{13, 15, 30}, Field{53, 15, 25}, Field{13, 19, 30},
                         Field{53, 21, 25}}) {
    EXPECT_EQ(S().RowText(f.row, f.column, f.column + f.width - 1),
              std::string(static_cast<size_t>(f.width), ' '));
    EXPECT_EQ(Background(S().At(f.column, f.row)), colours_[28] % 8);
  }
}

TEST_F(MainScreenTest, SetsUpTheFiveBarsWithoutDrawingThem) {
  status_.DrawMainScreen(Bases({4, 9, 200}), false, false, true, "");
  struct Expected {
    const ProgressBar& bar;
    int row;
    int colourBase;
    int total;
  };
  for (const Expected& e : {Expected{status_.workingBar, 15, 29, 3},
                            Expected{status_.fixingBar, 18, 49, 0},
                            Expected{status_.readingBar, 19, 59, 0},
                            Expected{status_.packingBar, 20, 69, 0},
                            Expected{status_.writingBar, 21, 79, 0}}) {
    EXPECT_EQ(e.bar.filledCells, 0);
    EXPECT_EQ(e.bar.column, 13);
    EXPECT_EQ(e.bar.row, e.row);
    EXPECT_EQ(e.bar.counterColumn, 53);
    EXPECT_EQ(e.bar.colourBase, e.colourBase);
    EXPECT_EQ(e.bar.total, e.total);
  }
  ExpectText(S(), 26, 9, "Forced", A(18, 19));
  EXPECT_EQ(S().RowText(9, 32, 77), std::string(46, ' '));
  ExpectText(S(), 3, 18, "Fixing:", A(47, 48));
}

TEST_F(MainScreenTest, AnEmptySelectionListsNothingAndNeitherRepairModeGreysOutFixing) {
  status_.DrawMainScreen(BaseSelection{}, true, false, false, "");
  EXPECT_EQ(S().RowText(3, 19, 77), std::string(59, ' '));
  EXPECT_EQ(Background(S().At(19, 3)), colours_[11] % 8);
  ExpectText(S(), 26, 9, "None", A(18, 19));  // /T alone is never shown
  EXPECT_EQ(S().RowText(9, 30, 77), std::string(48, ' '));
  ExpectText(S(), 14, 10, "None", A(22, 23));
  ExpectText(S(), 3, 18, "Fixing:", A(49, 50));
  EXPECT_EQ(status_.workingBar.total, 0);
}

TEST_F(MainScreenTest, AllBasesMakeOneItemAndAWorkingTotalOf256) {
  BaseSelection all;
  all.set();
  status_.DrawMainScreen(all, false, false, false, "");
  ExpectText(S(), 19, 3, "0 - 255", A(14, 15));
  EXPECT_EQ(status_.workingBar.total, 256);
}

TEST_F(MainScreenTest, ALogPathOf64CharactersIsShownWhole) {
  const std::string path = "/" + std::string(63, 'p');
  status_.DrawMainScreen(Bases({1}), false, false, false, path);
  ExpectText(S(), 14, 10, path, A(22, 23));
  ExpectText(S(), 78, 10, std::string(1, kVertical), A(7, 8));
}

TEST(MainScreenDefaultsTest, TheBuiltInColoursGiveThePcPicture) {
  ColourTable colours;
  RecordingConsole console;
  StatusScreen status(console, colours);
  status.DrawMainScreen(Bases({1}), false, false, false, "");
  const ScreenBuffer& s = console.screen;
  EXPECT_EQ(s.At(1, 1).attr, 0x70);    // black on light grey
  EXPECT_EQ(s.At(7, 25).attr, 0x74);   // red "ESC"
  EXPECT_EQ(s.At(1, 13).attr, 0x79);   // light blue shade on light grey
  EXPECT_EQ(s.At(1, 2).attr, 0x0F);    // white frame on black
  EXPECT_EQ(s.At(79, 5).attr, 0x08);   // dark grey shadow on black
  EXPECT_EQ(s.At(3, 3).attr, 0x03);    // cyan label
  EXPECT_EQ(s.At(19, 3).attr, 0x0C);   // light red value
  EXPECT_EQ(s.At(3, 18).attr, 0x08);   // "Fixing:" greyed out
}

}  // namespace
}  // namespace vendol
