/*
 * Checks how the colour file fills the table of colour slots and what is reported when a value is
 * bad. Each test works in its own temporary current directory, because the loader is given no
 * path. Most tests write a file, load it, then compare the result, the slots and the captured
 * console output. Slots not named as changed must still hold their defaults, so stray writes are
 * caught too.
 */
#include "screen/colour_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"
#include "platform/terminal/console.h"

namespace vendol {
namespace {

using fixture::TempDir;
using fixture::WriteFile;
namespace stdfs = std::filesystem;

// Runs in a fresh current directory, where the colour file is looked for.
class ColourFileTest : public ::testing::Test {
 protected:
  ColourFileTest() : saved_(stdfs::current_path()) { stdfs::current_path(dir_.path()); }
  // The current directory belongs to the whole process. It is restored here, before the members
  // are destroyed, so the process has left dir_ by the time that goes.
  ~ColourFileTest() override { stdfs::current_path(saved_); }

  ColourLoad Load(const std::string& fileName, const std::string& content) {
    WriteFile(dir_.Path(fileName), content);
    return LoadColours(fs_, *console_, table_);
  }
  // Every slot holds its default except those in `changed`.
  void ExpectSlots(const std::map<int, int>& changed) {
    for (int slot = 1; slot <= ColourTable::kSlots; ++slot) {
      const auto it = changed.find(slot);
      const int expected = it != changed.end() ? it->second : ColourTable::Default(slot);
      EXPECT_EQ(table_[slot], expected) << "slot " << slot;
    }
  }

  TempDir dir_;
  stdfs::path saved_;
  PosixFileSystem fs_;
  // The console is given this string's address, so the string must be declared before it and
  // outlive it.
  std::string output_;
  std::unique_ptr<Console> console_ = MakeCapturingConsole(&output_);
  ColourTable table_;
};

// n lines each holding `value`.
std::string RepeatedLines(int n, const std::string& value) {
  std::string text;
  for (int i = 0; i < n; ++i) text += value + "\r\n";
  return text;
}

TEST_F(ColourFileTest, WithoutTheFileAllDefaultsStay) {
  EXPECT_EQ(LoadColours(fs_, *console_, table_), ColourLoad::Loaded);
  ExpectSlots({});
  EXPECT_EQ(output_, "");
}

struct GoodCase {
  const char* name;
  std::string content;
  std::map<int, int> changed;
};

class GoodFileTest : public ColourFileTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodFileTest, SetsTheSlotsOfItsMeaningfulLines) {
  EXPECT_EQ(Load("VENDOL.CLR", GetParam().content), ColourLoad::Loaded);
  ExpectSlots(GetParam().changed);
  EXPECT_EQ(output_, "");
}

// Only meaningful lines advance the slot number, and 99 does so without changing the slot: in 1,
// 2, 99, 5 the third slot keeps its default and 5 goes to slot 4. "$1F" is hexadecimal for 31. In
// the last case the literal is split after \x1A because a, b and c are hex digits and would be
// read as part of the escape; the mark ends the file, so "abc" is not an error.
INSTANTIATE_TEST_SUITE_P(
    Files, GoodFileTest,
    ::testing::Values(
        GoodCase{"Empty", "", {}},
        GoodCase{"OnlyCommentsAndBlankLines", "; colours\r\n\r\n   \r\n;; more\r\n", {}},
        GoodCase{"ValueWithSpacesAndComment", "  12   ; title colour\r\n", {{1, 12}}},
        GoodCase{"CommentsAndBlanksDoNotCountAsSlots", "; head\r\n1\r\n\r\n; note\r\n2\r\n   ;x\r\n3\r\n",
                 {{1, 1}, {2, 2}, {3, 3}}},
        GoodCase{"NinetyNineKeepsTheDefault", "1\r\n2\r\n99\r\n5\r\n", {{1, 1}, {2, 2}, {4, 5}}},
        GoodCase{"HexAndSign", "$1F\r\n+7\r\n", {{1, 31}, {2, 7}}},
        GoodCase{"LinuxAndOldMacLineEnds", "3\n4\r5\n", {{1, 3}, {2, 4}, {3, 5}}},
        // Slot 40 colours a background but is not range-checked.
        GoodCase{"EightOnSlot40", RepeatedLines(39, "99") + "8\r\n", {{40, 8}}},
        GoodCase{"CommentLastLineWithoutLineEnd", "6\r\n; end", {{1, 6}}},
        GoodCase{"CommentLastLineWithLineEnd", "6\r\n; end\r\n", {{1, 6}}},
        GoodCase{"EndOfFileMark", "6\r\n\x1A" "abc\r\n", {{1, 6}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Both extra lines would be rejected if they were read, so a successful load shows that reading
// stops once 92 values are taken.
TEST_F(ColourFileTest, NinetyThirdLineIsNeverExamined) {
  EXPECT_EQ(Load("VENDOL.CLR", RepeatedLines(92, "1") + "abc\r\n32\r\n"), ColourLoad::Loaded);
  for (int slot = 1; slot <= ColourTable::kSlots; ++slot) EXPECT_EQ(table_[slot], 1) << "slot " << slot;
  EXPECT_EQ(output_, "");
}

TEST_F(ColourFileTest, NameIsMatchedWithoutRegardToCase) {
  EXPECT_EQ(Load("vendol.clr", "9\r\n"), ColourLoad::Loaded);
  ExpectSlots({{1, 9}});
}

struct BadCase {
  const char* name;
  std::string content;
  std::string message;
  std::map<int, int> changed;  // slots set before the bad line
};

class BadFileTest : public ColourFileTest, public ::testing::WithParamInterface<BadCase> {};

// Loading stops at the first bad line: slots set before it keep their new values, and later lines
// have no effect.
TEST_P(BadFileTest, FirstBadValueEndsWithCode14) {
  EXPECT_EQ(Load("VENDOL.CLR", GetParam().content), ColourLoad::BadValue);
  EXPECT_EQ(output_, GetParam().message + "\n");
  ExpectSlots(GetParam().changed);
}

// The limits depend on the slot. The value 8 is refused on slot 2 though slot 40 accepts it, and
// 31 is refused on slot 92 though slot 1 accepts it, while 32 is invalid even on an ordinary slot.
// A tab after the number is an error, unlike spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadCase{"ThirtyTwoOnLine5", "1\r\n2\r\n3\r\n4\r\n32\r\n6\r\n", "Color #  5 Error:  invalid value!",
                {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        BadCase{"LettersOnLine12", RepeatedLines(11, "99") + "abc\r\n", "Color # 12 Error:  invalid value!", {}},
        BadCase{"Negative", "-1\r\n", "Color #  1 Error:  invalid value!", {}},
        BadCase{"TrailingTab", "5\t\r\n", "Color #  1 Error:  invalid value!", {}},
        BadCase{"EightOnBackgroundSlot2", "1\r\n8\r\n3\r\n",
                "Color #  2 Error:  value out of range for a background color!", {{1, 1}}},
        BadCase{"BlinkingOnBackgroundSlot92", RepeatedLines(91, "99") + "31\r\n",
                "Color # 92 Error:  value out of range for a background color!", {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The file is there but cannot be read: an unexpected fault, not a colour error.
TEST_F(ColourFileTest, UnreadableFileIsAFault) {
  // A link without a target is listed in the directory but cannot be opened, even by a user whom
  // file permissions would not stop.
  stdfs::create_symlink(dir_.Path("missing-target"), dir_.Path("VENDOL.CLR"));
  EXPECT_EQ(LoadColours(fs_, *console_, table_), ColourLoad::Unreadable);
  EXPECT_EQ(output_, "");
}

// A directory counts as a missing file, so the load succeeds with the defaults.
TEST_F(ColourFileTest, DirectoryOfThatNameIsNoColourFile) {
  stdfs::create_directory(dir_.Path("VENDOL.CLR"));
  EXPECT_EQ(LoadColours(fs_, *console_, table_), ColourLoad::Loaded);
  ExpectSlots({});
}

}  // namespace
}  // namespace vendol
