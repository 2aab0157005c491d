/*
 * Checks how the status box and the bottom row change once the main screen is drawn. The fixture
 * draws the screen for four bases and then sets the refresh counts to zero, so a test counts only
 * its own refreshes. ShowBase begins a base and clears what the last one left, ShowActivity moves
 * a bar and may report an error, and ShowBarMessage writes over a bar. Rows, columns and colour
 * slots are written out as numbers here, so a moved field has to be changed in these tests as
 * well.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/status_screen.h"
#include "screen_test_support.h"

namespace vendol {
namespace {

using screen_test::Attr;
using screen_test::ExpectRun;
using screen_test::ExpectText;
using screen_test::NumberedColours;
using screen_test::RecordingConsole;

constexpr char kPanelFilled = static_cast<char>(219);

// The text must not be longer than width: the unsigned subtraction would wrap around and
// std::string would throw.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A drawn screen with four selected bases.
class StatusPanelTest : public testing::Test {
 protected:
  StatusPanelTest() : colours_(NumberedColours()), status_(console_, colours_) {
    BaseSelection selection;
    // These four bases give the working bar its total, on which the "2 of 4" below depends.
    for (int n : {3, 4, 5, 9}) selection.set(static_cast<size_t>(n));
    status_.DrawMainScreen(selection, false, true, false, "");
    console_.forcedRefreshes = 0;
    console_.lazyRefreshes = 0;
  }

  uint8_t A(int fg, int bg) const { return Attr(colours_, fg, bg); }
  const ScreenBuffer& S() const { return console_.screen; }
  // The counter field spans columns 53 to 77, hence the 25 characters expected of it throughout.
  std::string Counter(int row) const { return S().RowText(row, 53, 77); }

  ColourTable colours_;
  RecordingConsole console_;
  StatusScreen status_;
};

TEST_F(StatusPanelTest, ShowBaseNamesTheBaseMovesTheWorkingBarAndClearsTheRest) {
  // Leaves an error text, an activity and a partly filled reading bar behind, so that ShowBase has
  // something to clear.
  status_.ShowActivity(BaseError::NoMemory, Activity::ReadingIndex, 5, 10);
  status_.ShowBase(2, "General Discussion");

  ExpectText(S(), 23, 16, Padded("General Discussion", 40), A(41, 42));
  ExpectText(S(), 53, 15, Padded("2 of 4", 25), A(37, 38));
  ExpectText(S(), 33, 15, "    50%   ", A(33, 34));
  // Two of four bases fill 10 of the 20 cells in columns 13 to 32; the percentage takes the ten
  // columns after them. The slots count from the bar's colour base, 29: the filled cells use 29 +
  // 3 on 29 + 9.
  ExpectRun(S(), 13, 15, 10, kPanelFilled, A(32, 38));
  ExpectText(S(), 16, 22, Padded("None", 37), A(91, 92));
  for (int row : {18, 19, 20, 21}) {
    EXPECT_EQ(S().RowText(row, 13, 42), std::string(30, ' ')) << row;
    EXPECT_EQ(Counter(row), std::string(25, ' ')) << row;
  }
  EXPECT_EQ(status_.readingBar.total, 10);  // kept for the next base
  EXPECT_EQ(console_.forcedRefreshes, 1);
}

TEST_F(StatusPanelTest, ABaseNameOf40CharactersFillsItsFieldExactly) {
  const std::string name(40, 'N');
  status_.ShowBase(1, name);
  ExpectText(S(), 23, 16, name, A(41, 42));
  // The name covers columns 23 to 62, so column 63 is the first one it must not touch.
  EXPECT_EQ(S().At(63, 16).ch, ' ');
  status_.ShowBase(2, "Short");
  ExpectText(S(), 23, 16, Padded("Short", 40), A(41, 42));
}

struct ActivityCase {
  Activity activity;
  const char* text;
  int barRow;  // 0: no bar moves
};

class ShowActivityTest : public StatusPanelTest, public testing::WithParamInterface<ActivityCase> {};

TEST_P(ShowActivityTest, ShowsTheActivityTextAndMovesItsBar) {
  const ActivityCase& c = GetParam();
  status_.ShowActivity(BaseError::None, c.activity, 7, 9);
  ExpectText(S(), 14, 17, c.text, A(45, 46));
  for (int row : {18, 19, 20, 21}) {
    // Rows start at 18 here, so a barRow of 0 matches none of them and all four counters are
    // expected blank.
    const std::string expected = row == c.barRow ? Padded("7 of 9", 25) : std::string(25, ' ');
    EXPECT_EQ(Counter(row), expected) << "row " << row;
  }
  EXPECT_EQ(console_.lazyRefreshes, 1);
}

// The texts are padded to 33 characters, the length of the longest one, so the check also covers
// the blanks that wipe a longer text shown before.
INSTANTIATE_TEST_SUITE_P(
    Activities, ShowActivityTest,
    testing::Values(ActivityCase{Activity::ReadingIndex, "Reading index                    ", 19},
                    ActivityCase{Activity::ProcessingIndex, "Processing index                 ", 20},
                    ActivityCase{Activity::WritingBase, "Writing new message base         ", 21},
                    ActivityCase{Activity::FixingBase, "Fixing message base              ", 18},
                    ActivityCase{Activity::WritingLog, "Writing log file                 ", 0},
                    ActivityCase{Activity::Preparing, "Preparing to process message base", 0}));

TEST_F(StatusPanelTest, AnErrorCodeShowsItsTextAndCodeZeroLeavesTheLastError) {
  status_.ShowBase(1, "Base");
  status_.ShowActivity(BaseError::NoMemory, Activity::Preparing, 0, 0);
  ExpectText(S(), 16, 22, "Insufficient memory to process index.", A(91, 92));
  status_.ShowActivity(BaseError::None, Activity::ReadingIndex, 1, 2);
  ExpectText(S(), 16, 22, "Insufficient memory to process index.", A(91, 92));
  status_.ShowActivity(static_cast<BaseError>(11), Activity::ReadingIndex, 2, 2);  // not an error code
  ExpectText(S(), 16, 22, "Insufficient memory to process index.", A(91, 92));
  status_.ShowActivity(BaseError::AlreadyPacked, Activity::ProcessingIndex, 2, 2);
  // The new message is shorter than the old one, so the padding to 37 proves that no tail of it
  // remains.
  ExpectText(S(), 16, 22, Padded("Message base is already packed.", 37), A(91, 92));
}

TEST_F(StatusPanelTest, AFailedCloseShowsTheErrorOnTheCurrentlyLineToo) {
  status_.ShowActivity(BaseError::None, Activity::WritingBase, 3, 3);
  status_.ShowActivity(BaseError::CloseFailed, Activity::CloseFailed, 0, 0);
  ExpectText(S(), 14, 17, Padded("Unable to close data files.", 33), A(45, 46));
  ExpectText(S(), 16, 22, Padded("Unable to close data files.", 37), A(91, 92));
  // The zeros passed with the failed close reach no bar, so the writing bar keeps its earlier
  // count.
  EXPECT_EQ(Counter(21), Padded("3 of 3", 25));  // no bar moves
}

TEST_F(StatusPanelTest, ANegativeTotalKeepsTheBarsTotal) {
  status_.ShowActivity(BaseError::None, Activity::WritingBase, 3, 10);
  // Only the total is kept: the count still moves from 3 to 4, against the 10 given before.
  status_.ShowActivity(BaseError::None, Activity::WritingBase, 4, -1);
  EXPECT_EQ(Counter(21), Padded("4 of 10", 25));
}

TEST_F(StatusPanelTest, BarMessagesGoToTheirBarAndOtherIdsDoNothing) {
  // Both arrays are indexed by bar id. A message is drawn in slots base + 8 and base + 9, so the
  // first bar, on row 19, uses 67 and 68.
  const int rows[] = {19, 20, 21, 18};
  const int bases[] = {59, 69, 79, 49};
  for (int id = 0; id < 4; ++id) {
    status_.ShowActivity(BaseError::None, static_cast<Activity>(id), 1, 2);
    status_.ShowBarMessage(static_cast<Bar>(id), "Done.");
    ExpectText(S(), 13, rows[id], Padded("Done.", 30), A(bases[id] + 8, bases[id] + 9));
    EXPECT_EQ(Counter(rows[id]), std::string(25, ' '));
  }
  // One forced refresh for each message; those of ShowActivity are lazy and are counted apart.
  EXPECT_EQ(console_.forcedRefreshes, 4);

  // This must be a copy: a reference would compare the screen with itself and could never fail.
  const ScreenBuffer before = S();
  status_.ShowBarMessage(static_cast<Bar>(4), "nowhere");
  status_.ShowBarMessage(static_cast<Bar>(255), "nowhere");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(S().RowText(row), before.RowText(row)) << row;
}

TEST_F(StatusPanelTest, TheBottomRowSwitchesBetweenWaitAndTheAbortHint) {
  status_.ShowAbortHint(false);
  // Both versions fill columns 1 to 41, so each wipes the other: 9 characters and 32 blanks here,
  // 31 and 10 for the hint.
  ExpectText(S(), 1, 25, "Wait. . ." + std::string(32, ' '), A(3, 4));
  status_.ShowAbortHint(true);
  ExpectText(S(), 1, 25, "Press ", A(3, 4));
  ExpectText(S(), 7, 25, "ESC", A(5, 6));
  ExpectText(S(), 10, 25, " to abort program. . .", A(3, 4));
  ExpectText(S(), 32, 25, std::string(10, ' '), A(3, 4));
  EXPECT_EQ(console_.forcedRefreshes, 2);
}

}  // namespace
}  // namespace vendol
