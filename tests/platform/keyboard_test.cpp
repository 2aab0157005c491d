#include "platform/terminal/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include "platform/process/run_signals.h"
#include "pseudo_terminal.h"

namespace vendol {
namespace {

using testing_pty::PseudoTerminal;

using std::chrono::milliseconds;

// The standard keyboard reads standard input; here that is a pseudo-terminal the
// test types into. Its clock is the test's, which moves only when told.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    savedInput_ = ::dup(STDIN_FILENO);
    ::dup2(pty_.side(), STDIN_FILENO);
    keyboard_ = NewKeyboard();
    EXPECT_FALSE(keyboard_->KeyWaiting());  // takes single keys from here on
  }
  void TearDown() override {
    keyboard_.reset();
    ::dup2(savedInput_, STDIN_FILENO);
    ::close(savedInput_);
  }

  std::unique_ptr<Keyboard> NewKeyboard() {
    // The signals a run's keyboard hears, installed as main installs them first.
    InstallTerminationSignals();
    InstallJobControlSignals();
    return MakeStandardKeyboard([this] { return now_; });
  }

  // Every key typed so far, up to the first poll that finds none, read once the
  // terminal is due to be asked again.
  std::vector<int> KeysRead() {
    now_ += kKeyPollInterval;
    std::vector<int> keys;
    while (keyboard_->KeyWaiting()) keys.push_back(keyboard_->ReadKey());
    return keys;
  }

  // Types `keys` and waits until the program side can read them, so that what a
  // test then sees depends on the keyboard alone.
  void TypeAndWait(const char* keys) {
    pty_.Type(keys);
    pollfd ready{pty_.side(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the typed keys never arrived";
  }

  PseudoTerminal pty_{25, 80};
  int savedInput_ = -1;
  std::chrono::nanoseconds now_{std::chrono::hours(1)};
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

// A key typed before a base starts must abort it at the very first test, however
// soon that comes.
TEST_F(KeyboardTest, AKeyTypedBeforeTheFirstTestIsSeenByIt) {
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("\x1b"));
  const std::unique_ptr<Keyboard> fresh = NewKeyboard();
  EXPECT_TRUE(fresh->KeyWaiting());
  EXPECT_EQ(fresh->ReadKey(), kEscKey);
}

TEST_F(KeyboardTest, TheTerminalIsAskedAgainOnlyOnceTheIntervalHasPassed) {
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("\x1b"));
  now_ += kKeyPollInterval - milliseconds(1);
  for (int test = 0; test < 1000; ++test) ASSERT_FALSE(keyboard_->KeyWaiting()) << "test " << test;
  now_ += milliseconds(1);
  EXPECT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), kEscKey);
}

TEST_F(KeyboardTest, ATestAfterALongPauseAsksTheTerminal) {
  now_ += std::chrono::minutes(10);
  EXPECT_FALSE(keyboard_->KeyWaiting());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("q"));
  now_ += std::chrono::minutes(10);
  EXPECT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), 'q');
}

TEST_F(KeyboardTest, ATerminationRequestIsSeenBetweenAsks) {
  EXPECT_FALSE(keyboard_->KeyWaiting());
  std::raise(SIGTERM);
  EXPECT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), kEscKey);
}

}  // namespace
}  // namespace vendol
