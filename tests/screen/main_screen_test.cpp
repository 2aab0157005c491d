/*
 * Draws the main screen into a console that keeps only the picture, then compares text and colour
 * cell by cell with the layout tables. DrawMainScreen writes through status_ into console_.screen,
 * which S() reads back, while A() works out the attribute a pair of colour slots should give. The
 * fixture itself draws nothing, so a test calls DrawMainScreen before it looks at a cell or a bar.
 * Numbered colours let an attribute reveal which slots were used; the last test takes the built-in
 * colours instead and compares real attribute bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/run_options.h"
#include "fixture/main_screen_layout.h"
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

// These values exceed 127 and turn negative where char is signed, so they are compared as char
// with char, not with the plain numbers.
constexpr char kShade = static_cast<char>(176);
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kVertical = static_cast<char>(186);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);

namespace layout = fixture::main_screen;

// Both helpers depend on the order of Boxes(): the configuration box must stay first and the
// status box last.
const layout::Box& ConfigurationBox() { return layout::Boxes().front(); }
const layout::Box& StatusBox() { return layout::Boxes().back(); }

// 70 characters: longer than the 64 columns of the field.
const std::string kLongLogPath =
    "/srv/bbs/kestrada/logs/maintenance/nightly/packing-activity-2024.log";

BaseSelection SelectedBases(std::initializer_list<int> numbers) {
  BaseSelection selection;
  for (int n : numbers) selection.set(static_cast<size_t>(n));
  return selection;
}

class MainScreenTest : public testing::Test {
 protected:
  // Members are built in the order of their declaration, so status_ has to stay below colours_ and
  // console_, which its constructor receives.
  MainScreenTest() : colours_(NumberedColours()), status_(console_, colours_) {}

  uint8_t A(int fg, int bg) const { return Attr(colours_, fg, bg); }
  uint8_t A(const layout::PlacedField& field) const { return A(field.foreground, field.background); }
  const ScreenBuffer& S() const { return console_.screen; }

  // The frame of a box with its shadow.
  void ExpectBox(const layout::Box& box) {
    // A box takes its colours from consecutive slots starting at s: s and s + 1 for the frame, s +
    // 2 and s + 3 for the shadow, and s + 4 for the interior background.
    const int left = layout::kBoxLeft, right = layout::kBoxRight, s = box.firstSlot;
    const int top = box.top, bottom = box.bottom;
    const uint8_t frame = A(s, s + 1);
    const std::string bracketed = "[ " + box.title + " ]";
    ExpectText(S(), left, top, std::string(1, kTopLeft), frame);
    ExpectRun(S(), left + 1, top, box.titleColumn - left - 1, kHorizontal, frame);
    ExpectText(S(), box.titleColumn, top, bracketed, frame);
    // The title interrupts the top line, so the line is checked in two runs: from the left corner
    // to the bracket, and from the bracket's end up to, but not including, the right corner.
    const int afterTitle = box.titleColumn + static_cast<int>(bracketed.size());
    ExpectRun(S(), afterTitle, top, right - afterTitle, kHorizontal, frame);
    ExpectText(S(), right, top, std::string(1, kTopRight), frame);
    for (int row = top + 1; row < bottom; ++row) {
      ExpectText(S(), left, row, std::string(1, kVertical), frame);
      ExpectText(S(), right, row, std::string(1, kVertical), frame);
      // Background() keeps three bits while a numbered slot can hold up to 31, hence the modulo: a
      // slot value of 13 appears as background 5.
      EXPECT_EQ(Background(S().At(left + 1, row)), colours_[s + 4] % 8) << "interior row " << row;
    }
    const auto inner = static_cast<size_t>(right - left - 1);
    ExpectText(S(), left, bottom, kBottomLeft + std::string(inner, kHorizontal) + kBottomRight, frame);
    const uint8_t shadow = A(s + 2, s + 3);
    // The side shadow starts one row below the top. The lower one starts kShadowWidth columns in
    // and is as wide as the box, so it ends at right + kShadowWidth, exactly under the side
    // shadow.
    for (int row = top + 1; row <= bottom; ++row) ExpectRun(S(), right + 1, row, layout::kShadowWidth, kShade, shadow);
    ExpectRun(S(), left + layout::kShadowWidth, bottom + 1, right - left + 1, kShade, shadow);
    // The shaded background shows at the corners the shadow leaves open.
    const uint8_t background = A(layout::kShadeForeground, layout::kShadeBackground);
    ExpectRun(S(), right + 1, top, layout::kShadowWidth, kShade, background);
    ExpectRun(S(), left, bottom + 1, layout::kShadowWidth, kShade, background);
  }

  ColourTable colours_;
  RecordingConsole console_;
  StatusScreen status_;
};

// Whether a row of the shaded background lies under no box and no shadow.
bool OpenShadeRow(int row) {
  for (const layout::Box& box : layout::Boxes()) {
    // The row below a box counts as covered too, because the lower shadow is drawn at bottom + 1.
    if (row >= box.top && row <= box.bottom + 1) return false;
  }
  return true;
}

TEST_F(MainScreenTest, DrawsTheWholeScreenForARunWithAutomaticRepairAndTruncation) {
  // The three flags are truncation, automatic repair and forced repair, in that order; the tests
  // below pin this down, as the first alone shows "None" and the third alone "Forced".
  status_.DrawMainScreen(SelectedBases({1, 2, 3, 5, 7, 8}), true, true, false, kLongLogPath);

  EXPECT_EQ(console_.begun, 1);
  EXPECT_GE(console_.forcedRefreshes, 1);
  EXPECT_TRUE(S().CursorHidden());

  for (const layout::PlacedText& placed : layout::Texts()) {
    ExpectText(S(), placed.column, placed.row, placed.text, A(placed.foreground, placed.background));
  }
  ExpectRun(S(), 32, 25, 49, ' ', A(3, 4));  // the cleared screen

  int openRows = 0;
  for (int row = layout::kShadeTop; row <= layout::kShadeBottom; ++row) {
    if (!OpenShadeRow(row)) continue;
    ExpectRun(S(), 1, row, layout::kColumns, kShade, A(layout::kShadeForeground, layout::kShadeBackground));
    ++openRows;
  }
  // Without this check the loop would pass unnoticed if the boxes and shadows covered every shaded
  // row.
  EXPECT_GE(openRows, 1);
  for (const layout::Box& box : layout::Boxes()) ExpectBox(box);

  // Three or more neighbours are joined into a range, but two are not: 1, 2, 3 becomes "1 - 3",
  // while 7 and 8 stay separate.
  const std::string list = "1 - 3, 5, 7, 8";
  const layout::PlacedField& bases = layout::kBaseList;
  ExpectText(S(), bases.column, bases.row, list, A(bases));
  // The rest of the field up to the frame must be blank: the list takes 14 of the 59 columns,
  // which leaves 45.
  EXPECT_EQ(S().RowText(bases.row, bases.column + static_cast<int>(list.size()), layout::kBoxRight - 1),
            std::string(static_cast<size_t>(bases.Width()) - list.size(), ' '));
  EXPECT_EQ(S().RowText(4, layout::kBoxLeft + 1, layout::kBoxRight - 1), std::string(76, ' '));
  ExpectText(S(), layout::kCheckingMode.column, layout::kCheckingMode.row, "Automatic, truncate unreadable bases",
             A(layout::kCheckingMode));
  // A path that is too long keeps its beginning: 61 characters and three dots fill the 64 columns.
  ExpectText(S(), layout::kLogPath.column, layout::kLogPath.row, kLongLogPath.substr(0, 61) + "...",
             A(layout::kLogPath));

  // The changing fields wait blank in the box's interior colour.
  for (const layout::BlankField& f : layout::StatusFields()) {
    EXPECT_EQ(S().RowText(f.row, f.column, f.column + f.width - 1), std::string(static_cast<size_t>(f.width), ' '));
    EXPECT_EQ(Background(S().At(f.column, f.row)), colours_[StatusBox().firstSlot + 4] % 8);
  }
}

TEST_F(MainScreenTest, SetsUpTheFiveBarsWithoutDrawingThem) {
  status_.DrawMainScreen(SelectedBases({4, 9, 200}), false, false, true, "");
  struct Expected {
    const ProgressBar& bar;
    int row;
    int colourBase;
    int total;
  };
  // Only the working bar knows its total from the start, the number of selected bases, here three.
  // The other totals stay 0 until an activity supplies one.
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
  ExpectText(S(), layout::kCheckingMode.column, layout::kCheckingMode.row, "Forced", A(layout::kCheckingMode));
  EXPECT_EQ(S().RowText(9, 32, 77), std::string(46, ' '));
  // With forced repair on, the label has its ordinary colours; the next test, with neither repair
  // mode, expects the greyed pair.
  ExpectText(S(), 3, layout::kFixingRow, "Fixing:", A(47, 48));
}

TEST_F(MainScreenTest, AnEmptySelectionListsNothingAndNeitherRepairModeGreysOutFixing) {
  status_.DrawMainScreen(BaseSelection{}, true, false, false, "");
  const layout::PlacedField& bases = layout::kBaseList;
  EXPECT_EQ(S().RowText(bases.row, bases.column, layout::kBoxRight - 1), std::string(59, ' '));
  // With no text to compare, the background shows that the empty field was left in the interior
  // colour of the box.
  EXPECT_EQ(Background(S().At(bases.column, bases.row)), colours_[ConfigurationBox().firstSlot + 4] % 8);
  // /T alone is never shown
  ExpectText(S(), layout::kCheckingMode.column, layout::kCheckingMode.row, "None", A(layout::kCheckingMode));
  EXPECT_EQ(S().RowText(9, 30, 77), std::string(48, ' '));
  ExpectText(S(), layout::kLogPath.column, layout::kLogPath.row, "None", A(layout::kLogPath));
  ExpectText(S(), 3, layout::kFixingRow, "Fixing:", A(layout::kFixingGreyedForeground, layout::kFixingGreyedBackground));
  EXPECT_EQ(status_.workingBar.total, 0);
}

TEST_F(MainScreenTest, AllBasesMakeOneItemAndAWorkingTotalOf256) {
  BaseSelection all;
  all.set();
  status_.DrawMainScreen(all, false, false, false, "");
  // Base numbers start at 0, so the full selection is one unbroken range that ends at 255 yet
  // counts 256 bases.
  ExpectText(S(), layout::kBaseList.column, layout::kBaseList.row, "0 - 255", A(layout::kBaseList));
  EXPECT_EQ(status_.workingBar.total, 256);
}

TEST_F(MainScreenTest, ALogPathOf64CharactersIsShownWhole) {
  const std::string path = "/" + std::string(63, 'p');
  status_.DrawMainScreen(SelectedBases({1}), false, false, false, path);
  // Stops the test if the field's width changes, since the path would then no longer sit exactly
  // on the limit.
  ASSERT_EQ(static_cast<int>(path.size()), layout::kLogPath.Width());
  ExpectText(S(), layout::kLogPath.column, layout::kLogPath.row, path, A(layout::kLogPath));
  const int frame = ConfigurationBox().firstSlot;
  // The frame in the same row must still be there, so a path of full width has not run over it.
  ExpectText(S(), layout::kBoxRight, layout::kLogPath.row, std::string(1, kVertical), A(frame, frame + 1));
}

// Builds its own objects because the fixture would replace the built-in colours with numbered
// ones.
TEST(MainScreenDefaultsTest, TheBuiltInColoursGiveThePcPicture) {
  ColourTable colours;
  RecordingConsole console;
  StatusScreen status(console, colours);
  status.DrawMainScreen(SelectedBases({1}), false, false, false, "");
  const ScreenBuffer& s = console.screen;
  for (const layout::DefaultColour& cell : layout::DefaultColours()) {
    EXPECT_EQ(s.At(cell.column, cell.row).attr, cell.attribute) << cell.what;
  }
  EXPECT_EQ(s.At(3, layout::kFixingRow).attr, 0x08);  // "Fixing:" greyed out
}

}  // namespace
}  // namespace vendol
