#include "platform/terminal/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/process/handler_state.h"
#include "platform/process/run_signals.h"
#include "platform/terminal/terminal.h"

namespace vendol {
namespace {

// How long the rest of a key's escape sequence may take to arrive; a lone byte 27
// after this is the Esc key itself.
constexpr int kEscDelayMs = 25;

class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard(int fd, MonotonicNow now) : fd_(fd), terminal_(::isatty(fd) == 1), now_(std::move(now)) {}
  ~TerminalKeyboard() override { RestoreInputModes(); }

  bool KeyWaiting() override;
  int ReadKey() override;

 private:
  bool DueToAsk();
  bool MayRead();
  bool ReadPendingKey();
  void TakeSingleKeys();
  int ReadByte(int timeoutMs);
  int Decode(int first);
  void SkipSequence();

  int fd_;
  bool terminal_;
  bool closed_ = false;
  bool modesTaken_ = false;
  int pending_ = -1;
  MonotonicNow now_;
  std::chrono::nanoseconds lastAsked_{};
  bool askNext_ = true;
  bool foreground_ = false;  // as last looked at
};

// Esc is tested after every record a pack reads or writes; a termination request
// is only a flag and is honoured at every test.
bool TerminalKeyboard::KeyWaiting() {
  if (pending_ >= 0) return true;
  if (TakeTerminationRequest()) {
    pending_ = kEscKey;
    return true;
  }
  if (!terminal_ || closed_ || !DueToAsk() || !MayRead()) return false;
  TakeSingleKeys();
  return ReadPendingKey();
}

// Asking the terminal at every test would cost a large base most of its run time.
// A key found leaves the next test due, since keys typed ahead follow at once.
// The clock may move in ticks: a test after a pause longer than the interval and
// one tick always asks.
bool TerminalKeyboard::DueToAsk() {
  const auto now = now_();
  if (!askNext_ && now - lastAsked_ < kKeyPollInterval) return false;
  askNext_ = false;
  lastAsked_ = now;
  return true;
}

// A background job must leave the terminal alone: setting its modes would stop
// the job, and reading it raises SIGTTIN. The terminal changes hands only by job
// control, which SIGCONT and SIGTTIN report; a job in the background looks again
// at every ask, since it may be brought forward at any time.
bool TerminalKeyboard::MayRead() {
  const bool changed = TakeJobControlChange();
  if (changed || !foreground_) foreground_ = HoldsTerminal(fd_);
  return foreground_;
}

bool TerminalKeyboard::ReadPendingKey() {
  for (;;) {
    const int byte = ReadByte(0);
    if (byte < 0) return false;
    const int key = Decode(byte);
    if (key >= 0) {
      pending_ = key;
      askNext_ = true;
      return true;
    }
  }
}

int TerminalKeyboard::ReadKey() {
  if (!KeyWaiting()) return -1;
  const int key = pending_;
  pending_ = -1;
  return key;
}

// Keys must arrive one by one and unechoed. When curses holds the terminal they
// already do, and then nothing is changed here (curses gives the modes back).
void TerminalKeyboard::TakeSingleKeys() {
  if (modesTaken_) return;
  modesTaken_ = true;
  termios modes{};
  if (::tcgetattr(fd_, &modes) != 0) return;
  if ((modes.c_lflag & (ICANON | ECHO)) == 0) return;
  termios single = modes;
  single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  single.c_cc[VMIN] = 1;
  single.c_cc[VTIME] = 0;
  RememberInputModes(fd_, modes);
  // Registered once: the modes also come back when the program ends by exit().
  volatile sig_atomic_t& atExit = Handlers().terminal.restoreAtExit;
  if (atExit == 0) {
    atExit = 1;
    (void)std::atexit(RestoreInputModes);
  }
  ::tcsetattr(fd_, TCSANOW, &single);
}

// The next byte within timeoutMs, or -1.
int TerminalKeyboard::ReadByte(int timeoutMs) {
  pollfd ready{fd_, POLLIN, 0};
  int result;
  while ((result = ::poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (result <= 0) return -1;
  if ((ready.revents & POLLIN) == 0) {
    if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) closed_ = true;
    return -1;
  }
  unsigned char byte = 0;
  ssize_t count;
  // After SIGTTIN the read is not tried again: the terminal is no longer ours.
  while ((count = ::read(fd_, &byte, 1)) < 0 && errno == EINTR && !JobControlChanged()) {
  }
  if (count == 1) return byte;
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) closed_ = true;
  return -1;
}

// The key that starts with `first`, or -1 for a key the program has no use for
// (cursor and function keys, Alt combinations), whose bytes are then consumed.
int TerminalKeyboard::Decode(int first) {
  if (first != kEscKey) return first;
  const int second = ReadByte(kEscDelayMs);
  if (second < 0 || second == kEscKey) return kEscKey;
  if (second == '[') {
    SkipSequence();
  } else if (second == 'O') {
    ReadByte(kEscDelayMs);
  }
  return -1;
}

// A control sequence ends with a byte from '@' to '~'.
void TerminalKeyboard::SkipSequence() {
  for (;;) {
    const int byte = ReadByte(kEscDelayMs);
    if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) return;
  }
}

}  // namespace

std::unique_ptr<Keyboard> MakeStandardKeyboard(MonotonicNow now) {
  return std::make_unique<TerminalKeyboard>(STDIN_FILENO, std::move(now));
}

}  // namespace vendol
