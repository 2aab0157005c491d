// A note for the operator never drives the terminal: control bytes that a BBS file
// may hold are written as \xHH; everything else, UTF-8 and code page 437 alike,
// stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/console.h"

namespace vendol {
namespace {

struct EscapeCase {
  std::string in;
  std::string out;
};

class EscapeControlBytesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlBytesTest, WritesControlBytesAsHex) {
  EXPECT_EQ(EscapeControlBytes(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControlBytesTest,
    ::testing::Values(EscapeCase{"base #3 \"Files & Uploads\": C:\\BBS\\", "base #3 \"Files & Uploads\": C:\\BBS\\"},
                      EscapeCase{"Red\x1b[31mAlert\x07", "Red\\x1B[31mAlert\\x07"},
                      EscapeCase{std::string("a\0b\tc\r\n\x7f", 8), "a\\x00b\\x09c\\x0D\\x0A\\x7F"},
                      EscapeCase{"/srv/b\xc3\xa4r/\xc4\x80", "/srv/b\xc3\xa4r/\xc4\x80"},  // UTF-8 stays
                      EscapeCase{"\xc2\x9b" "31m", "\\xC2\\x9B31m"},                      // C1 CSI in UTF-8
                      EscapeCase{"\x80\x9b\xb0", "\x80\x9b\xb0"},                         // code page 437 bytes
                      EscapeCase{"\xc2", "\xc2"}));

}  // namespace
}  // namespace vendol
