/*
 * Holds the survey's forecast for a base against the pack that the fixture works out for the same
 * base: messages removed, sizes of the new files and bytes gained. Each case writes its base to a
 * temporary directory, notes the bytes of both files, surveys them and reads them again to show
 * that nothing changed. Two further tests cover a header outside the message file and files that
 * do not exist.
 */
#include "pack/base_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::kDeleted;
using fixture::kProtected;
using fixture::MakeBase;
using fixture::Msg;
using fixture::ReadFile;

struct SurveyCase {
  const char* label;
  Base base;
};

// Takes the base by value and returns it, so a row of the case table can wrap a MakeBase call in
// one expression.
Base Limited(Base base, uint16_t limit) {
  base.messageLimit = limit;
  return base;
}

Base Placed(Base base, fixture::Placement placement) {
  base.placement = placement;
  return base;
}

class BaseSurveyTest : public ::testing::TestWithParam<SurveyCase> {
 protected:
  fixture::TempDir dir;
  MemoryBudget memory;
};

// The survey's counts and sizes are those of the base the pack writes.
TEST_P(BaseSurveyTest, AgreesWithThePackAndChangesNothing) {
  const Base& base = GetParam().base;
  fixture::WriteBase(dir.path(), base);
  const std::string mix = dir.Path(base.fileName + ".MIX");
  const std::string brd = dir.Path(base.fileName + ".BRD");
  // Both files are read before the survey runs: these bytes give the old sizes for the gain and
  // the standard for the final comparison.
  const std::string mixBytes = ReadFile(mix), brdBytes = ReadFile(brd);
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);

  const BaseSurvey survey = SurveyBase(DefaultFileSystem(), memory, mix, brd, base.messageLimit, nullptr);
  EXPECT_EQ(survey.error, BaseError::None) << survey.cause.Text();
  EXPECT_EQ(survey.messages, static_cast<int32_t>(base.messages.size()));
  EXPECT_EQ(survey.packable, packed.changed);
  if (packed.changed) {
    // The survey splits removed messages by reason while the expected pack has a single count, so
    // no message may be counted under both reasons.
    EXPECT_EQ(survey.deleted + survey.overLimit, packed.removed);
    EXPECT_EQ(survey.packedIndexBytes, static_cast<int64_t>(packed.index.size()));
    EXPECT_EQ(survey.packedTextBytes, static_cast<int64_t>(packed.text.size()));
    EXPECT_EQ(survey.Gain(), static_cast<int64_t>(mixBytes.size() + brdBytes.size() - packed.index.size() -
                                                  packed.text.size()));
  } else {
    EXPECT_EQ(survey.Gain(), 0);
  }
  // This holds for a base that needs no packing too, so the index size must be filled in even
  // then. An index record takes 25 bytes, so two kept messages give 50.
  EXPECT_EQ(survey.kept * 25, survey.packedIndexBytes);
  EXPECT_EQ(ReadFile(mix), mixBytes);
  EXPECT_EQ(ReadFile(brd), brdBytes);
}

// OverLimit has five messages under a limit of 3, the first of them protected. OnlyACutReference
// deletes nothing, but its second message carries the reference 9 in a base of two. Empty and
// AllDeleted both end without messages, the one from nothing, the other by removal.
const SurveyCase kSurveyCases[] = {
    {"Deleted", MakeBase("A", "A", {Msg("one", kDeleted), Msg("two"), Msg("three", 0, 1), Msg("four", kDeleted, 2)})},
    {"AlreadyPacked", MakeBase("B", "B", {Msg("a"), Msg("b", 0, 0)})},
    {"OverLimit", Limited(MakeBase("C", "C", {Msg("a", kProtected), Msg("b"), Msg("c"), Msg("d", 0, 0), Msg("")}), 3)},
    {"OnlyACutReference", MakeBase("D", "D", {Msg("x"), Msg("y", 0, 9)})},
    {"TextsFirst", Placed(MakeBase("E", "E", {Msg("x", kDeleted), Msg("yy"), Msg("zzz")}), fixture::Placement::TextsFirst)},
    {"Gaps", Placed(MakeBase("F", "F", {Msg("x"), Msg("yy", kDeleted), Msg("zzz")}), fixture::Placement::Gaps)},
    {"Empty", MakeBase("G", "G", {})},
    {"AllDeleted", MakeBase("H", "H", {Msg("x", kDeleted), Msg("y", kDeleted)})},
};

// The labels become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Bases, BaseSurveyTest, ::testing::ValuesIn(kSurveyCases),
                         [](const ::testing::TestParamInfo<SurveyCase>& survey) { return survey.param.label; });

// A survivor whose header lies past the end of the message file is where the
// writer would fail.
TEST(BaseSurveyFailureTest, AHeaderPastTheEndIsWhereThePackWouldFail) {
  fixture::TempDir dir;
  MemoryBudget memory;
  Base base = MakeBase("Bad", "BAD", {Msg("a", kDeleted), Msg("b"), Msg("c")});
  // Changed before the base is written, so the index on disk points far past the three short
  // messages.
  base.messages[2].headerPos = 900000;
  fixture::WriteBase(dir.path(), base);
  // The limit of 0 removes nothing here: of three messages one is deleted and two are kept.
  const BaseSurvey survey =
      SurveyBase(DefaultFileSystem(), memory, dir.Path("BAD.MIX"), dir.Path("BAD.BRD"), 0, nullptr);
  EXPECT_EQ(survey.error, BaseError::MessageFileDamaged);
  EXPECT_EQ(survey.cause.reason, "a message header at byte 900000 reaches past the end of the file");
  EXPECT_EQ(survey.deleted, 1);
  // The counts stay usable after the failure, and the message with the bad header is among the
  // kept ones.
  EXPECT_EQ(survey.kept, 2);
}

TEST(BaseSurveyFailureTest, MissingFilesAreNotOpened) {
  fixture::TempDir dir;
  MemoryBudget memory;
  const BaseSurvey survey =
      SurveyBase(DefaultFileSystem(), memory, dir.Path("NONE.MIX"), dir.Path("NONE.BRD"), 0, nullptr);
  // Absent files have a code of their own, apart from the one for damage, and still come with a
  // cause.
  EXPECT_EQ(survey.error, BaseError::TempFilesFailed);
  EXPECT_FALSE(survey.cause.empty());
}

}  // namespace
}  // namespace vendol
