// The colour file VENDOL.CLR as the real binary reads it at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Msg;
using fixture::Base;
using fixture::Bbs;
using fixture::kDeleted;
using fixture::Message;
using fixture::ReadFile;
using fixture::TempDir;

// Eleven characters of title plus 69 blanks make a row of exactly 80 columns, so the comparison
// below also checks the padding.
const std::string kTitleRow = "Vendol v1.1" + std::string(69, ' ');


// Each test gets its own directory holding one base, in which a live message sits between two
// deleted ones. A pack therefore has something to remove, and unchanged .MIX and .BRD bytes show
// that none took place.
class ColourE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_.name = "General";
    base_.fileName = "GENERAL";
    base_.messages = {Msg("one", kDeleted), Msg("two"), Msg("three", kDeleted)};
    WriteBbs();
  }
  // Writes the BBS with its base not yet packed.
  void WriteBbs() {
    Bbs bbs;
    bbs.bases.push_back(base_);
    fixture::WriteBbs(dir.path(), bbs);
  }
  std::string Mix() const { return ReadFile(dir.Path("MSGS/GENERAL.MIX")); }
  std::string Brd() const { return ReadFile(dir.Path("MSGS/GENERAL.BRD")); }

  TempDir dir;
  Base base_;
};

struct BadColourCase {
  const char* what;
  const char* fileName;
  std::string content;
  std::string errorLine;
};

TEST_F(ColourE2eTest, InvalidValueEndsWithFourteenBeforeAnythingElseIsRead) {
  // Only meaningful lines count as slots: comments and blank lines are skipped.
  const std::string elevenValues = "; my colours\n1\n2\n\n3\n4\n5 ; five\n6\n   7   \n0\n1\n;\n2\n3\n";
  const std::vector<BadColourCase> cases = {
      {"32 as the 5th value", "VENDOL.CLR", "; my colours\n1\n2\n\n3\n  4   ; four\n32\n",
       "Color #  5 Error:  invalid value!"},
      {"abc as the 12th value", "VENDOL.CLR", elevenValues + "abc\n", "Color # 12 Error:  invalid value!"},
      {"background over 7", "VENDOL.CLR", "7\n8\n", "Color #  2 Error:  value out of range for a background color!"},
      {"value with a tab", "VENDOL.CLR", "7\t\n", "Color #  1 Error:  invalid value!"},
      {"lower-case file name", "vendol.clr", "-1\n", "Color #  1 Error:  invalid value!"},
  };
  // One snapshot serves all cases, because no run here may touch the base.
  const std::string mix = Mix(), brd = Brd();
  for (const BadColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::WriteFile(dir.Path(c.fileName), c.content);
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
    EXPECT_EQ(run.exitCode, 14);
    EXPECT_EQ(run.output, "\n" + kTitleRow + "\n\n" + c.errorLine + "\n" + "\nExiting with errorlevel 14.\n\n");
    // The log was asked for with /L, so its absence shows that the run ended before creating it.
    EXPECT_FALSE(fixture::FileExists(dir.Path("vendol.log")));
    EXPECT_EQ(Mix(), mix);
    EXPECT_EQ(Brd(), brd);
    // A leftover VENDOL.CLR would lie beside the lower-case vendol.clr of the last case and could
    // be read in its place.
    ASSERT_EQ(::unlink(dir.Path(c.fileName).c_str()), 0);
  }
}

TEST_F(ColourE2eTest, ValidColourFileRunsNormally) {
  std::string full;  // all 92 slots, then a 93rd line that is never looked at
  // The remainder stays within 0 to 7 (slot 8 gives 0), which suits background slots too.
  for (int slot = 1; slot <= 92; ++slot) full += std::to_string(slot % 8) + "\n";
  full += "not a colour\n";
  // The literal is split after \x1A because a, b and c are hexadecimal digits and would otherwise
  // join the escape.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"92 values and a 93rd line", full},
      {"DOS text: CR LF, hexadecimal, signs, 99, end mark",
       "; foreground, background\r\n$1F\r\n+7\r\n99\r\n0 ; slot 4\r\n\x1A" "abc\r\n"},
      {"only comments", "; nothing here\r\n;\r\n"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    // The previous case packed the base, so each case needs it written afresh.
    WriteBbs();
    fixture::WriteFile(dir.Path("VENDOL.CLR"), content);
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Color #"), std::string::npos) << run.output;
    const std::string ending = "\nExiting with errorlevel 0.\n\n";
    // Without this check, a shorter output would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(run.output.size(), ending.size());
    EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
    const fixture::PackedBytes expected = fixture::ExpectedPack(base_);
    EXPECT_EQ(Mix(), expected.index);
    EXPECT_EQ(Brd(), expected.text);
  }
}

}  // namespace
}  // namespace vendol
