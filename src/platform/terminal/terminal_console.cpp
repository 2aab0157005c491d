#include "platform/terminal/terminal_console.h"

#include <chrono>
#include <memory>
#include <string>

#include "platform/process/clock.h"
#include "platform/terminal/curses_screen.h"
#include "platform/terminal/plain_output.h"
#include "platform/terminal/terminal.h"

namespace vendol {
namespace {

// A few tens of pictures a second are all an eye can follow; more would only slow
// a large base down. The clock is read at every update, so it is the coarse one.
constexpr std::chrono::milliseconds kRedrawInterval{40};

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int inputFd, int outputFd, const char* termName)
      : inputFd_(inputFd),
        outputFd_(outputFd),
        termName_(termName != nullptr ? termName : ""),
        useTermName_(termName != nullptr),
        plain_(FdSink(outputFd), true) {}
  ~TerminalConsole() override { EndFullScreen(); }

  void Write(std::string_view text) override { plain_.Write(text); }
  void NewLine() override { plain_.NewLine(); }
  ScreenBuffer& Screen() override { return screen_; }
  void BeginFullScreen() override;
  void EndFullScreen() override;
  void Refresh(bool force) override;
  void SleepMilliseconds(int ms) override { SleepFor(ms); }
  bool IsTerminal() const override { return true; }

 private:
  bool FollowJobControl();

  int inputFd_;
  int outputFd_;
  std::string termName_;
  bool useTermName_;
  PlainOutput plain_;
  ScreenBuffer screen_;
  std::unique_ptr<CursesScreen> curses_;
  bool fullScreen_ = false;
  bool handedBack_ = false;  // to the job in the foreground, while this run is not
  uint8_t startShape_ = 1;
  std::chrono::nanoseconds lastDraw_{};
};

// Plain lines written while the full screen is up would scribble over it; they
// are kept and follow on the normal screen.
void TerminalConsole::BeginFullScreen() {
  if (fullScreen_) return;
  fullScreen_ = true;
  startShape_ = screen_.CursorShape();
  plain_.Hold(true);
  if (curses_ == nullptr) {
    curses_ = CursesScreen::Open(inputFd_, outputFd_, useTermName_ ? termName_.c_str() : nullptr);
  } else {
    curses_->Resume();
  }
  lastDraw_ = {};
}

void TerminalConsole::EndFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (curses_ != nullptr) curses_->Suspend();
  handedBack_ = false;
  screen_.SetCursorShape(startShape_);
  plain_.Hold(false);
  plain_.StartRow();
}

void TerminalConsole::Refresh(bool force) {
  if (!fullScreen_ || curses_ == nullptr) return;
  const auto now = CoarseMonotonicNow();
  if (!force && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  if (FollowJobControl()) curses_->Show(screen_);
}

// A run sent to the background mid-way (Ctrl-Z, then bg) gives the screen and the
// modes back to the job in the foreground, and draws again, all of it, once it is
// brought forward. One question to the terminal per picture is all it costs.
bool TerminalConsole::FollowJobControl() {
  const bool ours = HoldsTerminal(outputFd_);
  if (ours == handedBack_) {
    if (ours) {
      curses_->Resume();
    } else {
      curses_->Suspend();
    }
    handedBack_ = !ours;
  }
  return ours;
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(int inputFd, int outputFd, const char* termName) {
  return std::make_unique<TerminalConsole>(inputFd, outputFd, termName);
}

}  // namespace vendol
