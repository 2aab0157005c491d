/*
 * Runs the terminal console on a pseudo terminal and examines the bytes it sent. Each test creates
 * the console in an inner block, draws into its ScreenBuffer between BeginFullScreen and
 * EndFullScreen, and lets Refresh send the picture. The block ends before Finish collects the
 * output, so whatever the console sends while being destroyed is included. Positions in that
 * output then show what appeared and in which order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"
#include "pseudo_terminal.h"

namespace vendol {
namespace {

using testing_pty::PseudoTerminal;

// The xterm sequences for private mode 1049: h switches to the alternate screen, l returns to the
// normal one.
constexpr const char* kEnterFullScreen = "\x1b[?1049h";
constexpr const char* kLeaveFullScreen = "\x1b[?1049l";

// The terminal is UTF-8 for these tests, whatever the environment says.
class TerminalConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* lcAll = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (lcAll != nullptr) savedLcAll_ = lcAll;
    hadLcAll_ = lcAll != nullptr;
    ::setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    if (hadLcAll_) {
      ::setenv("LC_ALL", savedLcAll_.c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }

 private:
  std::string savedLcAll_;
  // Kept apart from the text because a variable set to an empty string is not the same as one that
  // is unset, and TearDown has to restore either state.
  bool hadLcAll_ = false;
};

size_t Find(const std::string& text, const std::string& what, size_t from = 0) {
  return text.find(what, from);
}

TEST_F(TerminalConsoleTest, ShowsTheScreenInUnicodeOnTheAlternateScreenAndGivesTheTerminalBack) {
  PseudoTerminal pty(25, 80);
  ASSERT_TRUE(pty.ok());
  {
    auto console = MakeTerminalConsole(pty.side(), pty.side(), "xterm-256color");
    EXPECT_TRUE(console->IsTerminal());
    console->WriteLine("before");
    console->BeginFullScreen();
    ScreenBuffer& screen = console->Screen();
    screen.SetColours(15, 1);
    screen.GotoXY(3, 2);
    // These are code page 437 bytes: a double-line box top, three shades and a full block, and
    // 0x82 for the accented e. The search below expects the same characters as UTF-8.
    screen.Write("\xC9\xCD\xBB \xB0\xB1\xB2\xDB Caf\x82");
    console->Refresh(true);
    console->EndFullScreen();
    console->WriteLine("after");
  }
  const std::string out = pty.Finish();
  const size_t before = Find(out, "before");
  const size_t enter = Find(out, kEnterFullScreen);
  const size_t picture = Find(out, "\u2554\u2550\u2557 \u2591\u2592\u2593\u2588 Caf\u00E9");
  const size_t leave = Find(out, kLeaveFullScreen);
  const size_t after = Find(out, "after");
  // npos is the largest size_t, so a missing text could pass as the later side of a comparison.
  // Presence is therefore asserted before the order.
  ASSERT_NE(before, std::string::npos);
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(picture, std::string::npos) << out;
  ASSERT_NE(leave, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  EXPECT_LT(before, enter);
  EXPECT_LT(enter, picture);
  EXPECT_LT(picture, leave);
  EXPECT_LT(leave, after);
}

TEST_F(TerminalConsoleTest, PlainLinesWrittenDuringTheFullScreenFollowOnTheNormalScreen) {
  PseudoTerminal pty(25, 80);
  ASSERT_TRUE(pty.ok());
  {
    auto console = MakeTerminalConsole(pty.side(), pty.side(), "xterm-256color");
    console->BeginFullScreen();
    console->WriteLine("stray line");
    console->Refresh(true);
    console->EndFullScreen();
  }
  const std::string out = pty.Finish();
  const size_t leave = Find(out, kLeaveFullScreen);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(Find(out, "stray line", leave), std::string::npos);
  // The first occurrence overall must be the one after the leave sequence, so the line was held
  // back and not also sent during the full screen.
  EXPECT_EQ(Find(out, "stray line"), Find(out, "stray line", leave));
}

TEST_F(TerminalConsoleTest, ASmallTerminalShowsTheTopLeftPartAndTheBottomRowAndSurvivesResizing) {
  PseudoTerminal pty(10, 30);
  ASSERT_TRUE(pty.ok());
  {
    auto console = MakeTerminalConsole(pty.side(), pty.side(), "xterm-256color");
    console->BeginFullScreen();
    ScreenBuffer& screen = console->Screen();
    for (int row = 1; row <= 25; ++row) {
      screen.GotoXY(1, row);
      screen.Write("<r" + std::to_string(row) + ">");
      // Column 60 lies beyond the 30 columns of this terminal, so no part of this text may be
      // sent.
      screen.GotoXY(60, row);
      screen.Write("<far" + std::to_string(row) + ">");
    }
    console->Refresh(true);
    pty.Resize(3, 8);
    screen.GotoXY(1, 1);
    // The capital R sets this text apart from the first picture, so finding it proves that a
    // refresh after the resize still draws.
    screen.Write("<R1>");
    console->Refresh(true);
    // With a single cell there is hardly anything to show; what counts is that the refresh returns
    // and the full screen can still be left.
    pty.Resize(1, 1);
    screen.Write("tiny");
    console->Refresh(true);
    console->EndFullScreen();
  }
  const std::string out = pty.Finish();
  // Ten rows: rows 1 to 9, and row 25 on the last.
  EXPECT_NE(Find(out, "<r9>"), std::string::npos);
  EXPECT_EQ(Find(out, "<r10>"), std::string::npos);
  EXPECT_EQ(Find(out, "<r24>"), std::string::npos);
  EXPECT_NE(Find(out, "<r25>"), std::string::npos);
  EXPECT_EQ(Find(out, "<far"), std::string::npos);
  EXPECT_NE(Find(out, "<R1>"), std::string::npos);
  EXPECT_NE(Find(out, kLeaveFullScreen), std::string::npos);
}

TEST_F(TerminalConsoleTest, AnUnknownTerminalTypeDrawsNothingButKeepsPlainLines) {
  PseudoTerminal pty(25, 80);
  ASSERT_TRUE(pty.ok());
  {
    auto console = MakeTerminalConsole(pty.side(), pty.side(), "no-such-terminal-type");
    console->BeginFullScreen();
    console->Screen().Write("never shown");
    console->Refresh(true);
    console->EndFullScreen();
    console->WriteLine("plain");
  }
  const std::string out = pty.Finish();
  EXPECT_EQ(Find(out, "never shown"), std::string::npos);
  // Not one escape byte may be sent, since nothing is known about what such a terminal
  // understands.
  EXPECT_EQ(Find(out, "\x1b"), std::string::npos);
  EXPECT_NE(Find(out, "plain"), std::string::npos);
}

}  // namespace
}  // namespace vendol
