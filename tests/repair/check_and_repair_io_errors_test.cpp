// The check when file operations fail: truncation of the index with
// truncateOnError, and the failure path.
#include <algorithm>
#include <ostream>
#include <tuple>

#include "repair_harness.h"

namespace vendol::repair_test {
namespace {

using fixture::Message;

constexpr size_t kRecords = 10;

// Ten good messages; the ones listed are bad (headerPos -1, or a text running
// past the end of the file).
std::vector<Message> TenMessages(std::vector<size_t> badEntries = {}, std::vector<size_t> badTexts = {}) {
  std::vector<Message> messages(kRecords);
  for (size_t k = 0; k < kRecords; ++k) messages[k].text = "message " + std::to_string(k);
  for (size_t k : badEntries) messages[k].headerPos = -1;
  for (size_t k : badTexts) messages[k].textLength = 50000;
  return messages;
}

// Index records are counted from 0 and lie back to back from the start of the file. Reads failing
// from RecordOffset(7) therefore leave records 0 to 6 readable.
int64_t RecordOffset(size_t k) { return static_cast<int64_t>(k * kIndexRecordSize); }

class IoErrorTest : public RepairTest {
 protected:
  // Success and failure alike must leave both files closed. This looks at the fixture's own files
  // only.
  void ExpectClosed() {
    EXPECT_FALSE(files.index.IsOpen());
    EXPECT_FALSE(files.text.IsOpen());
  }
};

TEST_F(IoErrorTest, TruncateOnErrorKeepsTheRecordsBeforeAReadError) {
  options.checkFirst = true;
  options.truncateOnError = true;
  WriteBase(TenMessages({2}));
  const std::string before = IndexBytes();
  const std::string textBefore = TextBytes();
  // Record 2 is found bad and marked before the error at record 7. The index is then cut to
  // records 0 to 6, and the three lost records count as bad too, which makes 4.
  fs.FailReadsFrom(".MIX", RecordOffset(7));

  EXPECT_TRUE(Check());

  const std::string index = IndexBytes();
  ASSERT_EQ(index.size(), 7 * kIndexRecordSize);
  for (size_t k = 0; k < 7; ++k) {
    // The status is left out of the comparison because marking changes it in record 2; the rest of
    // each kept record must stay byte for byte.
    EXPECT_EQ(WithoutStatus(Record(index, k)), WithoutStatus(Record(before, k))) << k;
    EXPECT_EQ(StatusOf(index, k), k == 2 ? 1 : 0) << k;
  }
  EXPECT_EQ(TextBytes(), textBefore);
  EXPECT_EQ(base().markedBadCount, 1 + 3);
  EXPECT_EQ(FixingBarText(), "4 bad messages detected.");
  // The check succeeds, yet the exit code still tells of the I/O error.
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(base().firstError, BaseError::None) << "the truncation records no error of its own";
  EXPECT_EQ(BottomRow(), "Press ESC to abort program. . .");
  ExpectClosed();
}

TEST_F(IoErrorTest, TruncationWithNothingBadShowsTheCutRecordsOnly) {
  options.truncateOnError = true;
  // A code is already recorded when the check starts, and the I/O error of this base must not
  // replace it.
  results.RecordBaseCode(results.Base(1), ExitCode::FilesNotFound);  // an earlier base's cause
  WriteBase(TenMessages());
  fs.FailReadsFrom(".MIX", RecordOffset(9));

  EXPECT_TRUE(Check());
  EXPECT_EQ(IndexBytes().size(), 9 * kIndexRecordSize);
  EXPECT_EQ(base().markedBadCount, 1);
  EXPECT_EQ(FixingBarText(), "1 bad message detected.");
  EXPECT_EQ(results.Code(), ExitCode::FilesNotFound);
  ExpectClosed();
}

TEST_F(IoErrorTest, FailedMarkingWriteIsATruncationPoint) {
  options.truncateOnError = true;
  WriteBase(TenMessages({3, 5}));
  // The first write to the index is the mark for record 3, as records 0 to 2 are good.
  fs.FailOp(Op::Write, ".MIX", 1);

  EXPECT_TRUE(Check());
  // Record 3 could not be marked: it is cut off with everything after it.
  EXPECT_EQ(IndexBytes().size(), 3 * kIndexRecordSize);
  // Records 3 to 9 make 7. Record 5 is bad as well but lies within the cut, so it is not counted
  // twice.
  EXPECT_EQ(base().markedBadCount, 7);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  ExpectClosed();
}

TEST_F(IoErrorTest, ReadErrorAtTheFirstRecordCannotBeTruncated) {
  options.truncateOnError = true;
  WriteBase(TenMessages());
  const std::string before = IndexBytes();
  // With no readable record before the error, a cut would leave an empty index. The check fails
  // instead and leaves the file as it was.
  fs.FailReadsFrom(".MIX", 0);

  EXPECT_FALSE(Check());
  EXPECT_EQ(IndexBytes(), before);
  EXPECT_EQ(base().firstError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  // -1 stands for no count, as opposed to 0 for nothing bad.
  EXPECT_EQ(base().markedBadCount, -1);
  EXPECT_EQ(LastErrorText(), "Index file is damaged.");
  EXPECT_EQ(BottomRow(), "Press ESC to abort program. . .");
  ExpectClosed();
}

// Without truncateOnError, a read error ends the check with the findings so far:
// marks already written stay, and the code follows what was found.
TEST_F(IoErrorTest, ReadErrorWithoutTruncationKeepsMarksAndRecordsTheFindings) {
  struct Case {
    const char* name;
    std::vector<size_t> badEntries;
    std::vector<size_t> badTexts;
    BaseError expected;
  };
  // A bad entry outranks a damaged message even if the message comes first: with entry 4 and text
  // 2 the result is InvalidIndexEntries. Entry 8 lies behind the error at record 7, so only text 2
  // counts in the last case.
  const Case cases[] = {
      {"nothing found", {}, {}, BaseError::None},
      {"damaged message found", {}, {2}, BaseError::MessageFileDamaged},
      {"bad entry and damaged message found", {4}, {2}, BaseError::InvalidIndexEntries},
      {"bad entry past the error is never seen", {8}, {2}, BaseError::MessageFileDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop runs several checks within one test, so the results are reset and the base selected
    // again before each.
    results.Init();
    results.currentBase = kBase;
    WriteBase(TenMessages(c.badEntries, c.badTexts));
    const std::string before = IndexBytes();
    // Each case gets its own file system and files, so a fault set for one case cannot reach the
    // next. The check is called directly with a context built around them.
    BadSpotFileSystem faulty;
    faulty.FailReadsFrom(".MIX", RecordOffset(7));
    BaseFiles faultyFiles{faulty};
    faultyFiles.SetPaths(dir.path() + "/", "GENERAL");
    RepairContext context{results, options, results.Current(), screen, faultyFiles};

    EXPECT_FALSE(CheckAndRepairBase(context));

    const std::string index = IndexBytes();
    ASSERT_EQ(index.size(), before.size());
    for (size_t k = 0; k < kRecords; ++k) {
      // The limit at 7 keeps entry 8 out: it is bad but was never reached, so its status must
      // still be 0.
      const bool marked = k < 7 && (std::count(c.badEntries.begin(), c.badEntries.end(), k) != 0 ||
                                    std::count(c.badTexts.begin(), c.badTexts.end(), k) != 0);
      EXPECT_EQ(StatusOf(index, k), marked ? 1 : 0) << k;
    }
    EXPECT_EQ(base().firstError, c.expected);
    EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
    EXPECT_EQ(base().markedBadCount, -1);
    EXPECT_EQ(LastErrorText(), "Index file is damaged.");
    EXPECT_FALSE(faultyFiles.index.IsOpen());
    EXPECT_FALSE(faultyFiles.text.IsOpen());
  }
}

// Failures with no record before them to cut at: opening, sizing, closing, and a
// truncation that fails itself. With truncateOnError they record the index error;
// without it nothing was found, so nothing but the exit code is recorded.
struct FailingStep {
  const char* name;
  Op op;
  const char* suffix;
  int nth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailingStep. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FailingStep& step, std::ostream* os) { *os << step.name; }

// IoErrorTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FailingSteps : public IoErrorTest, public ::testing::WithParamInterface<std::tuple<FailingStep, bool>> {};

TEST_P(FailingSteps, EndInTheFailurePath) {
  const auto& [step, truncate] = GetParam();
  options.truncateOnError = truncate;
  WriteBase(TenMessages());
  const std::string before = IndexBytes();
  fs.FailOp(step.op, step.suffix, step.nth);

  EXPECT_FALSE(Check());
  // Even a failing close, which comes after all records were read, leaves the index uncut.
  EXPECT_EQ(IndexBytes(), before);
  EXPECT_EQ(base().firstError, truncate ? BaseError::InvalidIndexEntries : BaseError::None);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(base().markedBadCount, -1);
  EXPECT_EQ(LastErrorText(), "Index file is damaged.");
  ExpectClosed();
}

// Six steps, each with and without truncateOnError, make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Repair, FailingSteps,
    ::testing::Combine(::testing::Values(FailingStep{"OpenIndex", Op::Open, ".MIX", 1},
                                         FailingStep{"OpenText", Op::Open, ".BRD", 1},
                                         FailingStep{"SizeOfText", Op::Size, ".BRD", 1},
                                         FailingStep{"CloseIndex", Op::Close, ".MIX", 1},
                                         FailingStep{"CloseText", Op::Close, ".BRD", 1},
                                         FailingStep{"FirstHeaderRead", Op::Read, ".BRD", 1}),
                       ::testing::Bool()),
    [](const auto& param) {
      // Test names must be unique and may hold only letters, digits and underscores, so the suffix
      // separates the two runs of a step.
      return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "WithTruncate" : "");
    });

TEST_F(IoErrorTest, FailingTruncationTakesTheFailurePath) {
  options.truncateOnError = true;
  WriteBase(TenMessages());
  const std::string before = IndexBytes();
  // Two faults work together: the read error at record 7 calls for a cut, and the cut itself then
  // fails. The index keeps its ten records and no bad count is set.
  fs.FailReadsFrom(".MIX", RecordOffset(7));
  fs.FailOp(Op::Truncate, ".MIX");

  EXPECT_FALSE(Check());
  EXPECT_EQ(IndexBytes(), before);
  EXPECT_EQ(base().firstError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(results.Code(), ExitCode::BaseIoError);
  EXPECT_EQ(base().markedBadCount, -1);
  ExpectClosed();
}

TEST_F(IoErrorTest, FailingCloseAfterTruncationTakesTheFailurePath) {
  options.truncateOnError = true;
  WriteBase(TenMessages());
  fs.FailReadsFrom(".MIX", RecordOffset(7));
  // The cut to 7 records succeeds and its 3 lost records are counted; only then does closing the
  // text file fail. The result is a failure although the index has already changed.
  fs.FailOp(Op::Close, ".BRD", 1);

  EXPECT_FALSE(Check());
  EXPECT_EQ(IndexBytes().size(), 7 * kIndexRecordSize) << "the cut was already made";
  EXPECT_EQ(base().firstError, BaseError::InvalidIndexEntries);
  EXPECT_EQ(base().markedBadCount, 3) << "counted before the files were closed";
  ExpectClosed();
}

TEST_F(IoErrorTest, RepairOnErrorStillRecordsTheFindingOfAFailedCheck) {
  options.repairOnError = true;
  // An error from an earlier check is already in place, so the new finding has to go to
  // secondError and leave this one alone.
  base().firstError = BaseError::IndexDamaged;
  WriteBase(TenMessages({1}));
  fs.FailReadsFrom(".MIX", RecordOffset(5));

  EXPECT_FALSE(Check());
  EXPECT_EQ(base().firstError, BaseError::IndexDamaged);
  EXPECT_EQ(base().secondError, BaseError::InvalidIndexEntries);
  // Record 1 was marked before the read error at record 5, and the mark stays although the check
  // failed.
  EXPECT_EQ(StatusOf(IndexBytes(), 1), 1);
}

}  // namespace
}  // namespace vendol::repair_test
