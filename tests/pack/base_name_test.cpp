/*
 * Runs the base name check over a table of names, one test for each row, and compares the returned
 * text exactly, so a changed wording fails here as much as a changed rule.
 */
#include "pack/base_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vendol {
namespace {

struct NameCase {
  std::string fileName;
  std::string refusal;  // empty: a name of the message directory
};

class BaseNameRefusalTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BaseNameRefusalTest, RefusesWhatIsNoNameOfTheMessageDirectory) {
  EXPECT_EQ(BaseNameRefusal(GetParam().fileName), GetParam().refusal) << GetParam().fileName;
}

// Where a name breaks two rules, its row fixes the reason told: "..\X" has both two dots and a
// separator and is refused for the dots. A drive needs its colon in second place. The NUL row
// passes a length of 3, since a plain literal would end at "G".
INSTANTIATE_TEST_SUITE_P(
    Names, BaseNameRefusalTest,
    ::testing::Values(NameCase{"GENERAL", ""}, NameCase{"general-1.x", ""}, NameCase{"", ""},
                      NameCase{"AB:C", ""},  // a colon further on names no drive
                      NameCase{"\xC9\xCD\xBB", ""},  // code page bytes are letters of a name
                      NameCase{"..", "holds \"..\""}, NameCase{"A..B", "holds \"..\""},
                      NameCase{"..\\X", "holds \"..\""}, NameCase{"SUB\\GEN", "holds a directory separator"},
                      NameCase{"/etc/passwd", "holds a directory separator"}, NameCase{"C:GEN", "names a drive"},
                      NameCase{"z:", "names a drive"}, NameCase{std::string("G\0N", 3), "holds a NUL byte"},
                      NameCase{"G\tN", "holds a control byte"}, NameCase{"GEN\x1B", "holds a control byte"},
                      NameCase{"GEN\x7F", "holds a control byte"}));

}  // namespace
}  // namespace vendol
