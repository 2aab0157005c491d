#pragma once
// The console without a terminal: plain lines only, the screen drawn in memory.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/terminal/console.h"
#include "platform/terminal/plain_output.h"
#include "platform/terminal/screen_buffer.h"

namespace vendol {

// Nothing is drawn: the full screen lives only in the buffer, and there is nobody
// to wait for, so pauses are skipped.
class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(PlainOutput::Sink sink) : plain_(std::move(sink), false) {}

  void Write(std::string_view text) override { plain_.Write(text); }
  void NewLine() override { plain_.NewLine(); }
  ScreenBuffer& Screen() override { return screen_; }
  void BeginFullScreen() override;
  // The buffer keeps the last picture; plain lines go on from the left edge.
  void EndFullScreen() override;
  void Refresh(bool) override {}
  void SleepMilliseconds(int) override {}
  bool IsTerminal() const override { return false; }

 private:
  PlainOutput plain_;

  ScreenBuffer screen_;
  bool fullScreen_ = false;
  uint8_t startShape_ = 1;
};

// Plain lines to `outputFd`; the full screen is kept in memory only.
std::unique_ptr<Console> MakeHeadlessConsole(int outputFd);

}  // namespace vendol
