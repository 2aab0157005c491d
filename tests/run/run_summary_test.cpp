/*
 * Checks the text that a run's results leave in the log file. The tests fill in results where they
 * need them, then call one helper that opens a real log in a temporary directory, writes the
 * summary and reads the file back. The helper checks the framing lines itself and returns just the
 * lines between them. A fixed clock keeps the stamps in those framing lines constant.
 */
#include "run/run_summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/fixed_clock.h"
#include "platform/files/posix_file_system.h"
#include "platform/terminal/console.h"
#include "screen/colour_table.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::TempDir;

const std::string kStartLine = "Initializing Vendol v1.1 on Wed, Mar 08, 1995, at 09:05 PM";
const std::string kEndLine = "Vendol v1.1 ended on Wed, Mar 08 1995 at 09:05 PM";

class RunSummaryTest : public ::testing::Test {
 protected:
  // The log lines the summary wrote between the start and the end line.
  std::vector<std::string> Summary() {
    EXPECT_TRUE(log_.Open("Vendol v1.1", path_));
    WriteRunSummary(results_, log_, screen_);
    std::vector<std::string> lines;
    const std::string text = ReadFile(path_);
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      // Each line must end in CR LF. The break is needed as well as the failure: npos + 2 wraps
      // round to 1, so the search would start again near the top and could loop for ever.
      if (end == std::string::npos) {
        ADD_FAILURE() << "last line without CR LF";
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_GE(lines.size(), 3u);
    // EXPECT_GE does not stop the function, so this return keeps the indexing below within bounds.
    // Exactly three lines give an empty summary.
    if (lines.size() < 3) return {};
    EXPECT_EQ(lines[0], std::string(79, '-'));
    EXPECT_EQ(lines[1], kStartLine);
    EXPECT_EQ(lines.back(), kEndLine);  // the log was closed
    return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
  }

  // Members are built from top to bottom: the log needs the file system and clock, the path needs
  // the directory, and the screen needs the console and colours. Keep this order.
  PosixFileSystem fs_;
  FixedClock clock_{DateTime{1995, 3, 8, 3, 21, 5, 0}};
  TempDir dir_;
  const std::string path_ = dir_.Path("pack.log");
  ActivityLog log_{fs_, clock_};
  RunResults results_;
  std::string consoleOutput_;
  std::unique_ptr<Console> console_ = MakeCapturingConsole(&consoleOutput_);
  ColourTable colours_;
  StatusScreen screen_{*console_, colours_};
};

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// alphanumeric.
struct OutcomeCase {
  const char* name;
  BaseResult result;
  std::vector<std::string> lines;  // after the head line
};

// In the cases below a negative count yields no line, while zero still prints for removed and
// written messages but not for marked ones. The name is fixed, so a test with several bases
// replaces it afterwards.
BaseResult Result(bool alreadyPacked, BaseError first, BaseError second, int32_t elapsed, int32_t removed,
                  int32_t written, int32_t marked) {
  BaseResult result;
  result.name = "General";
  result.alreadyPacked = alreadyPacked;
  result.firstError = first;
  result.secondError = second;
  result.elapsedSeconds = elapsed;
  result.removedCount = removed;
  result.writtenCount = written;
  result.markedBadCount = marked;
  return result;
}

constexpr BaseError kNone = BaseError::None;

class OutcomeTest : public RunSummaryTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The added space turns the empty last entry of a case into a line of one space, which closes the
// block.
TEST_P(OutcomeTest, BaseBlockListsItsOutcome) {
  results_.Base(3) = GetParam().result;
  std::vector<std::string> expected = {" Base #3:  \"General\""};
  for (const std::string& line : GetParam().lines) expected.push_back(" " + line);
  EXPECT_EQ(Summary(), expected);
}

// Minutes are not carried into hours: 6009 seconds is 100 * 60 + 9, shown as 100:09. An already
// packed base hides its 17 written messages and its time. One error still lets known counts
// through, such as the 250 written in TooLittleMemory, but a second error replaces them with the
// aborted line, so FailureAfterRetry shows neither its 5 removed nor its 2 marked messages.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"Packed", Result(false, kNone, kNone, 62, 12, 30, -1),
                    {" Removed 12 messages.", " 30 messages written to disk.", " Took 1:02 minutes.", ""}},
        OutcomeCase{"PackedAfterMarkingOne", Result(false, kNone, kNone, 0, 1, 1, 1),
                    {" Marked 1 bad message.", " Removed 1 message.", " 1 message written to disk.",
                     " Took 0:00 minutes.", ""}},
        OutcomeCase{"NothingRemovedTenMinutes", Result(false, kNone, kNone, 600, 0, 0, 0),
                    {" Removed 0 messages.", " 0 messages written to disk.", " Took 10:00 minutes.", ""}},
        OutcomeCase{"LongRun", Result(false, kNone, kNone, 6009, 2, 3, 2),
                    {" Marked 2 bad messages.", " Removed 2 messages.", " 3 messages written to disk.",
                     " Took 100:09 minutes.", ""}},
        OutcomeCase{"AlreadyPacked", Result(true, kNone, kNone, 4, 0, 17, -1),
                    {" Message base is already packed.", ""}},
        OutcomeCase{"EarlyFailure", Result(false, BaseError::FilesNotFound, kNone, -1, -1, -2, -1),
                    {" Error:  Message base files not found.", ""}},
        OutcomeCase{"EarlyFailureAfterMarking", Result(false, BaseError::NoDiskSpace, kNone, -1, -1, -2, 4),
                    {" Error:  Insufficient space on disk to pack.", " Marked 4 bad messages.", ""}},
        OutcomeCase{"TooLittleMemory", Result(false, BaseError::NoMemory, kNone, -1, -1, 250, -1),
                    {" Error:  Insufficient memory to process index.", " 250 messages written to disk.", ""}},
        OutcomeCase{"IndexReadErrorGivenUp",
                    Result(false, BaseError::IndexDamaged, BaseError::IndexDamaged, -1, -1, -2, -1),
                    {" Error:  Index file is damaged.", " Second error:  Index file is damaged.",
                     " Aborted processing of this message base.", ""}},
        OutcomeCase{"WriterFailureWithoutRetry",
                    Result(false, BaseError::MessageFileDamaged, kNone, -1, 5, -1, -1),
                    {" Error:  Message file is damaged.", " Removed 5 messages.", ""}},
        OutcomeCase{"FailureAfterRetry",
                    Result(false, BaseError::MessageFileDamaged, BaseError::InvalidIndexEntries, -1, 5, -1, 2),
                    {" Error:  Message file is damaged.", " Second error:  Index file has invalid entries.",
                     " Aborted processing of this message base.", ""}},
        OutcomeCase{"PackedAfterRepair", Result(false, BaseError::IndexDamaged, kNone, 130, 9, 91, 3),
                    {" Error:  Index file is damaged.", " Marked 3 bad messages.", " Removed 9 messages.",
                     " 91 messages written to disk.", " Took 2:10 minutes.", ""}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RunSummaryTest, BasesNeverWorkedOnAreNotListed) {
  results_.Base(0).name = "Untouched";
  results_.Base(0).markedBadCount = 3;  // marked messages alone do not list a base
  EXPECT_EQ(Summary(), std::vector<std::string>{});
}

// Base 200 is filled in before base 2, so the ascending order in the log cannot come from the
// order of assignment. The abort line follows the last block and has its own closing line.
TEST_F(RunSummaryTest, BasesInAscendingOrderThenTheUserAbort) {
  results_.Base(200) = Result(false, BaseError::FilesNotFound, kNone, -1, -1, -2, -1);
  results_.Base(200).name = "Last";
  results_.Base(2) = Result(false, kNone, kNone, 1, 1, 2, -1);
  results_.Base(2).name = "First";
  results_.abort = AbortState::UserAbort;
  EXPECT_EQ(Summary(), (std::vector<std::string>{" Base #2:  \"First\"", "  Removed 1 message.",
                                                 "  2 messages written to disk.", "  Took 0:01 minutes.", " ",
                                                 " Base #200:  \"Last\"", "  Error:  Message base files not found.",
                                                 " ", " User aborted program!", " "}));
}

TEST_F(RunSummaryTest, UnreadableBoardsFileLeavesOnlyItsAbortLine) {
  results_.abort = AbortState::BoardsError;
  EXPECT_EQ(Summary(), (std::vector<std::string>{" Error reading BOARDS.DAT!  Program aborted.", " "}));
}

TEST_F(RunSummaryTest, StatusPanelShowsTheLogBeingWritten) {
  screen_.DrawMainScreen(BaseSelection{}, false, false, false, path_);
  // The returned lines are dropped, but the checks inside Summary() still run. The call is made
  // for its effect on the panel drawn just before.
  Summary();
  bool shown = false;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    if (screen_.screen().RowText(row).find("Writing log file") != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vendol
