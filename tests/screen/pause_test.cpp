/*
 * Checks that Pause passes its seconds on to the console as milliseconds, using a console that
 * notes each sleep and ignores output.
 */
#include "screen/first_and_last_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace vendol {
namespace {

class SleepRecordingConsole final : public Console {
 public:
  void Write(std::string_view) override {}
  void NewLine() override {}
  ScreenBuffer& Screen() override { return screen_; }
  void BeginFullScreen() override {}
  void EndFullScreen() override {}
  void Refresh(bool) override {}
  void SleepMilliseconds(int ms) override { sleeps.push_back(ms); }
  bool IsTerminal() const override { return false; }

  std::vector<int> sleeps;

 private:
  ScreenBuffer screen_;
};

TEST(PauseTest, WaitsTheSecondsInMilliseconds) {
  SleepRecordingConsole console;
  Pause(console, 2);
  Pause(console, 65);
  // Zero is not skipped: it still reaches the console as a sleep of 0, the third entry.
  Pause(console, 0);
  EXPECT_EQ(console.sleeps, (std::vector<int>{2000, 65000, 0}));
}

}  // namespace
}  // namespace vendol
