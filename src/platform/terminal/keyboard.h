#pragma once
// Keys read without waiting. The termination signals arrive as an Esc, so a killed run
// stops where Esc is honoured and leaves every base whole.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/process/clock.h"

namespace vendol {

constexpr int kEscKey = 27;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;
  // The next key (kEscKey for Esc or a termination request); -1 when none.
  virtual int ReadKey() = 0;
};

// True when a key is waiting and it is Esc (or a termination request). The key is
// read either way: any other key waiting is dropped.
inline bool EscPressed(Keyboard& keyboard) { return keyboard.KeyWaiting() && keyboard.ReadKey() == kEscKey; }

// Standard input when it is a terminal, plus the termination requests that the
// process handlers note (process/handler_state.h, installed first by main). The
// terminal is asked at most once per kKeyPollInterval by the clock `now`; the
// first test always asks.
constexpr std::chrono::milliseconds kKeyPollInterval{5};
using MonotonicNow = std::function<std::chrono::nanoseconds()>;
std::unique_ptr<Keyboard> MakeStandardKeyboard(MonotonicNow now = CoarseMonotonicNow);

}  // namespace vendol
