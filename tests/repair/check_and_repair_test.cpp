// The check over bases on disk with no I/O errors: which messages are bad, how they
// are marked, and what is recorded and shown.
#include <functional>
#include <ostream>

#include "repair_harness.h"

namespace vendol::repair_test {
namespace {

using fixture::Message;

// Three messages back to back: "alpha text" (10 bytes), the subject "bravo" and a
// last one with an empty text whose header borrows the first message's text. The
// last header ends exactly at the end of the .BRD file.
constexpr int32_t kFirstText = 344;
// The headers start at 0, 354 and 703 and the texts at 344 and 698, which makes 1032 + 15 = 1047
// bytes. The bounds in the shape table are computed from this sum, so a change to the texts has to
// change it too.
constexpr int32_t kSize = 3 * 344 + 10 + 5;
constexpr size_t kSubject = 1;

// The subject is shaped last, so a case can override any default set here, while its two
// neighbours stay good and show whether the check touches records it should leave alone.
std::vector<Message> ThreeMessages(const std::function<void(Message&)>& shapeSubject) {
  Message first;
  first.text = "alpha text";
  Message subject;
  subject.text = "bravo";
  // Differing non-zero values make a lost, moved or zeroed byte show when the record is compared
  // before and after the check.
  subject.refIndex = 0;
  subject.refCount = 0x0102;
  subject.refData = {1, 2, 3, 4, 5, 6};
  subject.extra = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0xF0};
  Message last;
  last.textPos = kFirstText;
  last.textLength = 10;
  shapeSubject(subject);
  return {first, subject, last};
}

struct Shape {
  const char* name;
  std::function<void(Message&)> apply;
  bool bad;
  BaseError finding;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Shape's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

// RepairTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SubjectShapes : public RepairTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(SubjectShapes, BadMessagesAreMarkedDeletedAndNothingElseChanges) {
  const Shape& shape = GetParam();
  WriteBase(ThreeMessages(shape.apply));
  const std::string indexBefore = IndexBytes();
  const std::string textBefore = TextBytes();
  // Guards the arithmetic of the shape table: with another file length, the cases one byte either
  // side of the end would no longer sit on the bound.
  ASSERT_EQ(textBefore.size(), static_cast<size_t>(kSize));

  // Bad messages are findings, not a failure of the check, so it returns true for every shape and
  // the exit code below stays Ok.
  EXPECT_TRUE(Check());

  const std::string index = IndexBytes();
  ASSERT_EQ(index.size(), indexBefore.size());
  EXPECT_EQ(Record(index, 0), Record(indexBefore, 0));
  EXPECT_EQ(Record(index, 2), Record(indexBefore, 2));
  EXPECT_EQ(WithoutStatus(Record(index, kSubject)), WithoutStatus(Record(indexBefore, kSubject)));
  EXPECT_EQ(StatusOf(index, kSubject), shape.bad ? 1 : 0);
  EXPECT_EQ(TextBytes(), textBefore);

  EXPECT_EQ(base().markedBadCount, shape.bad ? 1 : 0);
  EXPECT_EQ(base().firstError, shape.finding);
  EXPECT_EQ(base().secondError, BaseError::None);
  EXPECT_EQ(results.Code(), ExitCode::Ok);
  EXPECT_EQ(FixingBarText(), shape.bad ? "1 bad message detected." : "No bad messages found.");
  // Any bad message shows the index error, whichever finding it was.
  EXPECT_EQ(LastErrorText(), shape.bad ? "Index file has invalid entries." : "None");
  EXPECT_EQ(BottomRow(), "Press ESC to abort program. . .");
  EXPECT_FALSE(files.index.IsOpen());
  EXPECT_FALSE(files.text.IsOpen());
  EXPECT_FALSE(files.io.HasCause());
}

// The bounds come in pairs around byte 1047. A header at 703 ends there and passes; one at 704
// would end at 1048 and fails. Position 703 is also where the last message's header lies, so the
// subject then reads a whole header with a good text range. Header position and reference faults
// give InvalidIndexEntries, text faults MessageFileDamaged.
INSTANTIATE_TEST_SUITE_P(
    Repair, SubjectShapes,
    ::testing::Values(
        Shape{"RefIndexNoneIsFine", [](Message& m) { m.refIndex = -1; }, false, BaseError::None},
        Shape{"RefIndexToARecordIsFine", [](Message& m) { m.refIndex = 0; }, false, BaseError::None},
        Shape{"RefIndexMinusTwo", [](Message& m) { m.refIndex = -2; }, true, BaseError::InvalidIndexEntries},
        Shape{"HeaderPosMinusOne", [](Message& m) { m.headerPos = -1; }, true, BaseError::InvalidIndexEntries},
        Shape{"HeaderEndsAtEndOfFile", [](Message& m) { m.headerPos = kSize - 344; }, false, BaseError::None},
        Shape{"HeaderEndsPastEndOfFile", [](Message& m) { m.headerPos = kSize - 343; }, true,
              BaseError::InvalidIndexEntries},
        Shape{"TextEndsAtEndOfFile",
              [](Message& m) {
                m.textPos = kSize - 5;
                m.textLength = 5;
              },
              false, BaseError::None},
        Shape{"TextEndsOneBytePastEndOfFile",
              [](Message& m) {
                m.textPos = kSize - 5;
                m.textLength = 6;
              },
              true, BaseError::MessageFileDamaged},
        Shape{"EmptyTextAtEndOfFile",
              [](Message& m) {
                // No bytes are needed, so a start equal to the size is allowed: 1047 + 0 does not
                // exceed 1047.
                m.textPos = kSize;
                m.textLength = 0;
              },
              false, BaseError::None},
        Shape{"TextStartsPastEndOfFile",
              [](Message& m) {
                m.textPos = kSize + 1;
                m.textLength = 0;
              },
              true, BaseError::MessageFileDamaged},
        Shape{"TextPosNegative", [](Message& m) { m.textPos = -1; }, true, BaseError::MessageFileDamaged}),
    [](const ::testing::TestParamInfo<Shape>& param) { return std::string(param.param.name); });

TEST_F(RepairTest, EmptyIndexHasNoBadMessages) {
  WriteBase({});
  EXPECT_TRUE(Check());
  EXPECT_EQ(base().markedBadCount, 0);
  EXPECT_EQ(base().firstError, BaseError::None);
  EXPECT_EQ(FixingBarText(), "No bad messages found.");
  EXPECT_EQ(results.Code(), ExitCode::Ok);
  EXPECT_EQ(IndexBytes(), "");
}

TEST_F(RepairTest, StatusOfABadRecord) {
  // Bit 1 is Deleted and bit 4 Protected. 0x82 has neither, so it becomes 1 and loses its other
  // bits; 6 has Protected and stays 6.
  struct Case {
    uint8_t before;
    uint8_t after;
    bool rewritten;
  };
  // Only a record neither Deleted nor Protected is rewritten, to exactly Deleted.
  const Case cases[] = {{0, 1, true},  {2, 1, true},  {0x82, 1, true}, {1, 1, false},
                        {4, 4, false}, {6, 6, false}, {5, 5, false},   {0xFF, 0xFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.before});
    // Write counts last as long as the file system object, so each case gets its own. The fixture
    // writes the base without going through it, which leaves only the check's writes in the count.
    BadSpotFileSystem cleanFs;
    BaseFiles cleanFiles{cleanFs};
    WriteBase(ThreeMessages([&](Message& m) {
      m.headerPos = -1;
      m.status = c.before;
    }));
    cleanFiles.SetPaths(dir.path() + "/", "GENERAL");
    const std::string before = IndexBytes();
    // Cleared so that no count or error of the previous case remains; currentBase is set again
    // before Current() is asked for the base's result.
    results.Init();
    results.currentBase = kBase;
    // Built by hand because Check() would pass the shared files, whose writes go through the other
    // file system.
    RepairContext context{results, options, results.Current(), screen, cleanFiles};

    EXPECT_TRUE(CheckAndRepairBase(context));

    const std::string index = IndexBytes();
    EXPECT_EQ(StatusOf(index, kSubject), c.after);
    EXPECT_EQ(WithoutStatus(Record(index, kSubject)), WithoutStatus(Record(before, kSubject)));
    EXPECT_EQ(cleanFs.WritesTo(".MIX") > 0, c.rewritten);
    EXPECT_EQ(base().markedBadCount, 1) << "counted whether marked or not";
    EXPECT_EQ(FixingBarText(), "1 bad message detected.");
  }
}

TEST_F(RepairTest, TwoBadMessagesAreCountedInThePlural) {
  Message badEntry;
  badEntry.refIndex = -2;
  Message badText;
  badText.text = "x";
  // The file holds three headers and five text bytes, 1037 in all, so 2000 bytes run past its end
  // wherever the text starts.
  badText.textLength = 2000;
  Message good;
  good.text = "fine";
  WriteBase({badEntry, badText, good});

  EXPECT_TRUE(Check());
  const std::string index = IndexBytes();
  EXPECT_EQ(StatusOf(index, 0), 1);
  EXPECT_EQ(StatusOf(index, 1), 1);
  EXPECT_EQ(StatusOf(index, 2), 0);
  EXPECT_EQ(base().markedBadCount, 2);
  EXPECT_EQ(FixingBarText(), "2 bad messages detected.");
}

// The findings cover every record checked, and an invalid index entry anywhere
// outweighs a damaged message anywhere.
TEST_F(RepairTest, RecordedCodeCoversEveryRecordChecked) {
  struct Case {
    const char* name;
    std::vector<Message> messages;
    BaseError expected;
  };
  Message good;
  good.text = "fine";
  Message badIndex = good;
  badIndex.refIndex = -5;
  Message badText = good;
  badText.textLength = 60000;
  // Each row rules out a simpler rule: in the first a later good record must not clear the
  // finding, in the second the last finding must not win, in the third the first must not.
  const Case cases[] = {
      {"damaged message before good ones", {badText, good, good}, BaseError::MessageFileDamaged},
      {"bad entry before a damaged message", {badIndex, good, badText}, BaseError::InvalidIndexEntries},
      {"damaged message before a bad entry", {badText, badIndex, good}, BaseError::InvalidIndexEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An error kept from the previous case would push this case's finding into secondError.
    results.Init();
    results.currentBase = kBase;
    WriteBase(c.messages);
    EXPECT_TRUE(Check());
    EXPECT_EQ(base().firstError, c.expected);
  }
}

TEST_F(RepairTest, AfterAnEarlierErrorTheFindingBecomesTheSecondError) {
  base().firstError = BaseError::IndexDamaged;
  WriteBase(ThreeMessages([](Message& m) { m.textLength = 9999; }));
  EXPECT_TRUE(Check());
  EXPECT_EQ(base().firstError, BaseError::IndexDamaged);
  EXPECT_EQ(base().secondError, BaseError::MessageFileDamaged);
}

TEST_F(RepairTest, RepairOnErrorRecordsNoCodeForBadMessages) {
  // Marking, counting and the last-error field work as usual in this mode; only the finding goes
  // unrecorded. Otherwise it would land in secondError, the first slot being taken.
  options.repairOnError = true;
  base().firstError = BaseError::IndexDamaged;  // the failure that led to the repair
  WriteBase(ThreeMessages([](Message& m) { m.headerPos = -1; }));
  EXPECT_TRUE(Check());
  EXPECT_EQ(StatusOf(IndexBytes(), kSubject), 1);
  EXPECT_EQ(base().firstError, BaseError::IndexDamaged);
  EXPECT_EQ(base().secondError, BaseError::None);
  EXPECT_EQ(base().markedBadCount, 1);
  EXPECT_EQ(results.Code(), ExitCode::Ok);
  EXPECT_EQ(LastErrorText(), "Index file has invalid entries.");
}

TEST_F(RepairTest, EachCheckOfABaseAddsItsCount) {
  Message bad;
  bad.headerPos = -1;
  Message good;
  good.text = "kept";
  WriteBase({bad, good, bad});
  EXPECT_TRUE(Check());
  EXPECT_EQ(base().markedBadCount, 2);
  // Marked records are still bad on the next check and count again.
  EXPECT_TRUE(Check());
  EXPECT_EQ(base().markedBadCount, 5);
}

TEST_F(RepairTest, TrailingPartialRecordIsNotARecord) {
  fixture::Base bbsBase;
  bbsBase.fileName = "GENERAL";
  Message bad;
  bad.headerPos = 1 << 30;
  bbsBase.messages = {bad};
  // The status byte alone sits at offset 24, so a record needs at least 25 bytes and these 24
  // cannot complete one.
  bbsBase.indexTail = std::string(24, '\0');  // would read as a good record if it counted
  // The harness's WriteBase takes messages only, so the fixture is called directly to add the
  // tail, and the paths are set here.
  fixture::WriteBase(dir.path(), bbsBase);
  files.SetPaths(dir.path() + "/", bbsBase.fileName);
  const std::string before = IndexBytes();

  EXPECT_TRUE(Check());
  const std::string index = IndexBytes();
  ASSERT_EQ(index.size(), before.size());
  EXPECT_EQ(StatusOf(index, 0), 1);
  // The tail has to survive the marking byte for byte; the check may neither cut nor pad the index
  // to whole records.
  EXPECT_EQ(index.substr(kIndexRecordSize), before.substr(kIndexRecordSize));
  EXPECT_EQ(base().markedBadCount, 1);
}

TEST_F(RepairTest, FilesLeftOpenByTheCallerAreReopened) {
  WriteBase(ThreeMessages([](Message& m) { m.refIndex = -3; }));
  // Opened through the same BaseFiles that Check() passes on, so the check starts with both files
  // open; it must still mark the record and leave them closed.
  ASSERT_TRUE(files.index.OpenExisting(files.indexPath));
  ASSERT_TRUE(files.text.OpenExisting(files.textPath));
  EXPECT_TRUE(Check());
  EXPECT_EQ(StatusOf(IndexBytes(), kSubject), 1);
  EXPECT_FALSE(files.index.IsOpen());
  EXPECT_FALSE(files.text.IsOpen());
  EXPECT_FALSE(files.io.HasCause());
}

TEST(BadCountText, NoneSingularPlural) {
  EXPECT_EQ(BadCountText(0), "No bad messages found.");
  EXPECT_EQ(BadCountText(1), "1 bad message detected.");
  EXPECT_EQ(BadCountText(2), "2 bad messages detected.");
  EXPECT_EQ(BadCountText(65535), "65535 bad messages detected.");
}

}  // namespace
}  // namespace vendol::repair_test
