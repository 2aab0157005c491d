#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "pseudo_terminal.h"

namespace vendol {
namespace {

using testing_pty::PseudoTerminal;

// The standard keyboard reads standard input; here that is a pseudo-terminal the
// test types into.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    savedInput_ = ::dup(STDIN_FILENO);
    ::dup2(pty_.side(), STDIN_FILENO);
    keyboard_ = MakeStandardKeyboard();
    EXPECT_FALSE(keyboard_->KeyWaiting());  // takes single keys from here on
  }
  void TearDown() override {
    keyboard_.reset();
    ::dup2(savedInput_, STDIN_FILENO);
    ::close(savedInput_);
  }

  // Every key typed so far, up to the first poll that finds none.
  std::vector<int> KeysRead() {
    std::vector<int> keys;
    while (keyboard_->KeyWaiting()) keys.push_back(keyboard_->ReadKey());
    return keys;
  }

  PseudoTerminal pty_{25, 80};
  int savedInput_ = -1;
  std::unique_ptr<Keyboard> keyboard_;
};

TEST_F(KeyboardTest, NoKeyWithoutTyping) {
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), -1);
}

TEST_F(KeyboardTest, ALoneEscapeByteIsTheEscKey) {
  pty_.Type("\x1b");
  EXPECT_EQ(KeysRead(), std::vector<int>{kEscKey});
}

TEST_F(KeyboardTest, EscapeSequencesOfOtherKeysAreReadWholeAndDropped) {
  pty_.Type("\x1b[A" "a" "\x1bOP" "b" "\x1b[15~" "c" "\x1b[1;5D");
  EXPECT_EQ(KeysRead(), (std::vector<int>{'a', 'b', 'c'}));
}

TEST_F(KeyboardTest, OrdinaryKeysComeThroughInOrderWithoutALineEnd) {
  pty_.Type("xy\x1b");
  EXPECT_EQ(KeysRead(), (std::vector<int>{'x', 'y', kEscKey}));
}

TEST_F(KeyboardTest, TerminationSignalsArriveAsOneEscEach) {
  std::raise(SIGTERM);
  EXPECT_EQ(KeysRead(), std::vector<int>{kEscKey});
  std::raise(SIGHUP);
  EXPECT_EQ(KeysRead(), std::vector<int>{kEscKey});
  EXPECT_FALSE(keyboard_->KeyWaiting());
}

}  // namespace
}  // namespace vendol
