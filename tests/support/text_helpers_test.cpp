/*
 * Runs the text helpers over inputs paired with expected results. The two parsers return whether
 * the text was valid and write their numbers through reference parameters, which become 0 on
 * failure. The other helpers return the new text.
 */
#include "support/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vendol {
namespace {

// value is compared for refused texts too, so their rows hold 0.
struct NumberCase {
  std::string text;
  bool ok;
  int32_t value;
};

// Leading spaces are accepted, trailing ones are not. Decimal texts must fit the signed range,
// while $ texts may use all 32 bits as a pattern: $FFFFFFFF is -1, and a minus sign before it
// gives 1.
TEST(ParseWholeNumberTest, AcceptsOnlyWholeTextsThatFit) {
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const NumberCase cases[] = {
      {"  42", true, 42},
      {"42 ", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$ff", true, 255},
      {"$FF", true, 255},
      {"$A", true, 10},
      {"007", true, 7},
      {"+3", true, 3},
      {"-0", true, 0},
      {"-17", true, -17},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, kMin},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"$80000000", true, kMin},
      {"$100000000", false, 0},
      {"$0000000010", true, 16},  // leading zeros are not significant
      {"$-1", false, 0},
      {"$G", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"- 5", false, 0},
      {"\t5", false, 0},
      {"5\t", false, 0},
  };
  for (const NumberCase& c : cases) {
    // Starts at a value that no row expects, so an output left unwritten fails.
    int32_t value = 99;
    EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

struct RangeCase {
  std::string text;
  bool ok;
  int32_t first;
  int32_t last;
};

// Each bound must lie in 0..255, but the first may be larger than the last. "1-2-3" splits into
// "1" and "2-3", and the second part is no number; "-5" has an empty first part. Spaces around
// either part are allowed, although ParseWholeNumber alone refuses trailing ones. $FFFFFFFF reads
// as -1 and so falls below the range.
TEST(ParseBaseRangeTest, SplitsAtFirstDashAndChecksBothBounds) {
  const RangeCase cases[] = {
      {"10-20", true, 10, 20},
      {" 5 - 7 ", true, 5, 7},
      {"0-255", true, 0, 255},
      {"0-256", false, 0, 0},
      {"256-3", false, 0, 0},
      {"20-10", true, 20, 10},
      {"-5", false, 0, 0},
      {"5-", false, 0, 0},
      {"1-2-3", false, 0, 0},
      {"$10-$1F", true, 16, 31},
      {"+3-4", true, 3, 4},
      {"12", false, 0, 0},
      {"$FFFFFFFF-3", false, 0, 0},
      {"a-b", false, 0, 0},
  };
  for (const RangeCase& c : cases) {
    int32_t first = 99;
    int32_t last = 99;
    EXPECT_EQ(ParseBaseRange(c.text, first, last), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(first, c.first) << '"' << c.text << '"';
    EXPECT_EQ(last, c.last) << '"' << c.text << '"';
  }
}

// A caret or byte 3 is removed together with whatever character follows it, so "^^A" loses both
// carets and keeps the A. At the end of the text there is no follower, and the code character
// stays.
TEST(StripColourCodesTest, RemovesTwoCharacterCodesButNotALastCodeCharacter) {
  // Kept apart from the text after it: in one literal, the 1 of "1General" would be read as
  // another hex digit of the escape.
  const std::string controlC(1, '\x03');
  const std::pair<std::string, std::string> cases[] = {
      {"^3Main ^5Board", "Main Board"},
      {controlC + "1General", "General"},
      {"^^A", "A"},
      {"^1^2^3Chat", "Chat"},
      {"Sale^", "Sale^"},
      {"Sale" + controlC, "Sale" + controlC},
      {"^3", ""},
      {"", ""},
      {"No codes", "No codes"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(StripColourCodes(input), expected) << input;
}

TEST(TrimSpacesTest, RemovesOnlyOuterSpaceBytes) {
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(TrimSpaces(""), "");
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  // A tab is not a space here, so it stays and also shields what follows it.
  EXPECT_EQ(TrimSpaces("\tx "), "\tx");
  EXPECT_EQ(TrimSpaces("x"), "x");
}

TEST(UpperCaseTextTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCaseText("/l:c:\\bbs\\log.txt"), "/L:C:\\BBS\\LOG.TXT");
  EXPECT_EQ(UpperCaseText("09-$=?/"), "09-$=?/");
  // Letters of the upper half of the code page stay as they are.
  EXPECT_EQ(UpperCaseText("\x82z\x84"), "\x82Z\x84");
}

TEST(NumberTextTest, DecimalWithoutPadding) {
  EXPECT_EQ(NumberText(-32768), "-32768");
  EXPECT_EQ(NumberText(255), "255");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-3), "-3");
}

}  // namespace
}  // namespace vendol
