/*
 * Checks the exact bytes that plain console output produces, and the code page 437 table behind
 * its terminal form. Some tests go through a capturing console, others build a PlainOutput on a
 * lambda that collects the bytes and returns whether the write succeeded. Most of them turn on one
 * piece of state, the column within a row of 80: it carries over from write to write, a line break
 * sets it back, and a full row ends itself. The expected strings therefore hold line breaks that
 * no caller wrote.
 */
#include "platform/terminal/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fixture/capturing_console.h"
#include "platform/terminal/screen_buffer.h"

namespace vendol {
namespace {

// Round brackets matter: with braces this would be a string of two characters, not 80.
const std::string kFullRow(80, 'T');

// The 80th character ends the row, so the NewLine after it adds an empty one: two line breaks
// stand before "next".
TEST(PlainOutputTest, ARowOfEightyCharactersEndsItsRowSoANewLineLeavesAnEmptyRow) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->NewLine();
  console->Write(kFullRow);
  console->NewLine();
  console->WriteLine("next");
  EXPECT_EQ(out, "\n" + kFullRow + "\n\nnext\n");
}

// A report line for a pipe is kept whole, and starts on a row of its own.
TEST(PlainOutputTest, AWholeLineIsNotBrokenIntoRows) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->Write("started");
  // 200 characters would fill two rows and half of a third, yet no break is put inside. The one in
  // front comes from the unfinished row "started".
  console->WriteWholeLine(std::string(200, 'w'));
  console->WriteLine("next");
  EXPECT_EQ(out, "started\n" + std::string(200, 'w') + "\nnext\n");
}

// 79 characters leave one column free, so the only break is the one that WriteLine adds.
TEST(PlainOutputTest, AShorterRowIsEndedOnlyByTheNewLine) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->WriteLine(std::string(79, 'x'));
  console->WriteLine("y");
  EXPECT_EQ(out, std::string(79, 'x') + "\ny\n");
}

// 50 + 30 characters fill the row over two writes, so the break stands before "c", which is then
// in column 0 of the next row.
TEST(PlainOutputTest, TheRowIsCountedAcrossWrites) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->Write(std::string(50, 'a'));
  console->Write(std::string(30, 'b'));
  console->Write("c");
  console->NewLine();
  EXPECT_EQ(out, std::string(50, 'a') + std::string(30, 'b') + "\nc\n");
}

// 170 = 80 + 80 + 10: two rows end by themselves and NewLine ends the third.
TEST(PlainOutputTest, TextLongerThanARowContinuesOnTheNext) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->Write(std::string(170, 'z'));
  console->NewLine();
  EXPECT_EQ(out, std::string(80, 'z') + "\n" + std::string(80, 'z') + "\n" + std::string(10, 'z') + "\n");
}

TEST(PlainOutputTest, ALineBreakInsideTheTextStartsTheCountAgain) {
  std::string out;
  PlainOutput plain([&out](std::string_view bytes) { return out.append(bytes), true; }, false);
  // 40 + 79 characters are more than a row. If the line break did not set the count back to 0, an
  // extra break would appear after the 40th 'b'.
  plain.Write(std::string(40, 'a') + "\n" + std::string(79, 'b'));
  EXPECT_EQ(plain.Column(), 79);
  EXPECT_EQ(out, std::string(40, 'a') + "\n" + std::string(79, 'b'));
}

TEST(PlainOutputTest, HeadlessOutputKeepsBytesAndTerminalOutputShowsCodePage437) {
  // Byte 0xE9 tells the encodings apart: it is é in Latin-1 but Θ in code page 437, where é is
  // 0x82.
  const std::string text = "\xB0\xDB\xC9 \x82t\xE9";
  std::string bytes;
  PlainOutput headless([&bytes](std::string_view b) { return bytes.append(b), true; }, false);
  headless.Write(text);
  EXPECT_EQ(bytes, text);

  std::string utf8;
  PlainOutput terminal([&utf8](std::string_view b) { return utf8.append(b), true; }, true);
  terminal.Write(text);
  EXPECT_EQ(utf8, "\u2591\u2588\u2554 \u00E9t\u0398");
  EXPECT_EQ(terminal.Column(), 7);  // one column per character, whatever its encoding
}

TEST(PlainOutputTest, HeldOutputFollowsInOrderWhenReleased) {
  std::string out;
  PlainOutput plain([&out](std::string_view b) { return out.append(b), true; }, false);
  plain.Write("before ");
  plain.Hold(true);
  plain.Write("held");
  // The line break is held along with the text; had it gone straight out, it would stand before
  // "held".
  plain.NewLine();
  EXPECT_EQ(out, "before ");
  plain.Hold(false);
  EXPECT_EQ(out, "before held\n");
}

TEST(PlainOutputTest, EndingTheFullScreenStartsPlainOutputOnAFreshRow) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  console->Write("half a row");
  // The row is left at column 10. Plain output goes on below it after the full screen, which is
  // the first break expected; the full row then ends itself, and NewLine adds the empty row.
  console->BeginFullScreen();
  console->Screen().SetCursorShape(2);
  console->EndFullScreen();
  console->Write(kFullRow);
  console->NewLine();
  EXPECT_EQ(out, "half a row\n" + kFullRow + "\n\n");
  EXPECT_FALSE(console->Screen().CursorHidden());  // the start-up cursor is back
  EXPECT_FALSE(console->IsTerminal());
}

TEST(PlainOutputTest, AFailedConsoleWriteEndsTheProgramAsAFault) {
  // The statement runs in a child process, so the exit with code 100 does not end the test run.
  // Write gives its caller no result to check; a sink that returns false ends the program.
  EXPECT_EXIT(
      {
        PlainOutput plain([](std::string_view) { return false; }, false);
        plain.Write("lost");
      },
      testing::ExitedWithCode(100), "");
}

TEST(Cp437Test, DrawingCharactersMapToTheirUnicodeLikenesses) {
  EXPECT_EQ(Cp437ToUnicode(176), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(177), U'\u2592');
  EXPECT_EQ(Cp437ToUnicode(178), U'\u2593');
  EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
  EXPECT_EQ(Cp437ToUnicode(201), U'\u2554');
  EXPECT_EQ(Cp437ToUnicode(205), U'\u2550');
  EXPECT_EQ(Cp437ToUnicode(187), U'\u2557');
  EXPECT_EQ(Cp437ToUnicode(186), U'\u2551');
  EXPECT_EQ(Cp437ToUnicode(200), U'\u255A');
  EXPECT_EQ(Cp437ToUnicode(188), U'\u255D');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
}

TEST(Cp437Test, EveryByteShowsAsItsOwnCharacter) {
  std::set<char32_t> seen;
  // The counter is an int, since a uint8_t could never reach 256 and the loop would not end. Byte
  // 0 is left out, which leaves 255 bytes; as many different codes in the set mean that no two
  // bytes look alike.
  for (int ch = 1; ch < 256; ++ch) {
    const char32_t code = Cp437ToUnicode(static_cast<uint8_t>(ch));
    EXPECT_GE(code, U' ') << ch;  // never a control character for the terminal
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 255u);
}

}  // namespace
}  // namespace vendol
