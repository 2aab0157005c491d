#include "platform/terminal/terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/process/clock.h"
#include "platform/process/fault_trap.h"
#include "platform/process/handler_state.h"
#include "platform/process/standard_streams.h"
#include "platform/terminal/curses_screen.h"

namespace vendol {

bool HoldsTerminal(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

// Asked before curses starts: curses, given an unknown type, fails after setting up
// memory that it never frees. The probe's own description is freed again.
bool TerminalTypeKnown(const char* termName, int fd) {
  int status = 0;
  TERMINAL* const current = cur_term;
  if (setupterm(termName, fd, &status) != OK) return false;
  del_curterm(set_curterm(current));
  return true;
}

int TerminalRowOf(int screenRow, int terminalRows) {
  constexpr int kBottom = ScreenBuffer::kRows;
  if (screenRow < 1 || screenRow > kBottom || terminalRows < 1) return 0;
  if (terminalRows >= kBottom) return screenRow;
  if (terminalRows == kBottom - 1) {
    if (screenRow == kRowLeftOutOn24) return 0;
    return screenRow < kRowLeftOutOn24 ? screenRow : screenRow - 1;
  }
  if (screenRow == kBottom) return terminalRows;
  return screenRow < terminalRows ? screenRow : 0;
}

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
  void WriteWholeLine(std::string_view line) override { plain_.WriteWholeLine(line); }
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

// Draw only where someone can see it: a terminal that can position the cursor,
// and that this run has in the foreground. A run started in the background
// (`vendol = &`) would be stopped by the first change of the terminal's modes, with
// the run lock held; it runs as it does in a pipe.
std::unique_ptr<Console> MakeStandardConsole() {
  const char* term = std::getenv("TERM");
  const bool drawable = ::isatty(STDOUT_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
                        std::strcmp(term, "dumb") != 0 && HoldsTerminal(STDOUT_FILENO);
  if (!drawable) return MakeHeadlessConsole(STDOUT_FILENO);
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

namespace {

FullScreenState& Screen() { return Handlers().terminal.screen; }
InputState& Input() { return Handlers().terminal.input; }

}  // namespace

void RememberFullScreen(int fd, std::string_view leave, const termios& modes) {
  FullScreenState& screen = Screen();
  FillWhileInvalid(screen.active, [&] {
    screen.fd = fd;
    screen.leaveLength = std::min(leave.size(), sizeof screen.leave);
    std::memcpy(screen.leave, leave.data(), screen.leaveLength);
    screen.modes = modes;
  });
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void ForgetFullScreen() { Screen().active = 0; }

void RememberInputModes(int fd, const termios& modes) {
  InputState& input = Input();
  FillWhileInvalid(input.changed, [&] {
    input.fd = fd;
    input.modes = modes;
  });
  SetTerminalRestorer(RestoreTerminalAfterFault);
}

void RestoreInputModes() {
  InputState& input = Input();
  if (input.changed == 0) return;
  input.changed = 0;
  ::tcsetattr(input.fd, TCSANOW, &input.modes);
}

// Only async-signal-safe calls: tcsetattr and write.
void RestoreTerminalAfterFault() {
  const int savedErrno = errno;
  FullScreenState& screen = Screen();
  if (screen.active != 0) {
    screen.active = 0;
    ::tcsetattr(screen.fd, TCSANOW, &screen.modes);
    WriteAll(screen.fd, std::string_view(screen.leave, screen.leaveLength));
  }
  RestoreInputModes();
  errno = savedErrno;
}

}  // namespace vendol
